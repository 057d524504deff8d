#include "core/jobs/simulation_job.h"

#include <algorithm>

#include "core/jobs/request_checks.h"
#include "model/model_batch.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {

namespace {

void checkSeries(const std::vector<const SeriesKind*>& series) {
  if (series.empty()) {
    throw RequestError("no series is asked for");
  }
  for (std::size_t k = 0; k < series.size(); ++k) {
    if (std::find(series.begin(), series.begin() + k, series[k]) !=
        series.begin() + k) {
      throw RequestError(std::string("the series ") + series[k]->name +
                         " is asked for twice");
    }
  }
}

}  // namespace

Simulation simulate(const SimulationRequest& request) {
  const Record& record = request.record;
  checkForcing(record);
  checkCatchment(request.catchment);
  checkParameters(request.parameters, "the parameters");
  checkSeries(request.series);
  const std::optional<SavedState>& initial = request.initialState;
  if (initial) {
    checkStateFits(*initial, request.parameters, request.catchment,
                   request.start);
  }
  Simulation simulation;
  std::vector<SimulatedSeries>& series = simulation.series;
  series.reserve(request.series.size());  // the run writes through data()
  ModelSeries out;
  for (const SeriesKind* kind : request.series) {
    series.push_back({kind, std::vector<double>(record.steps)});
    out.*(kind->target) = series.back().values.data();
  }
  ModelRun run = initial ? ModelRun(request.parameters, initial->carried,
                                    request.catchment)
                         : ModelRun(request.parameters, request.catchment);
  runModel(run, record.P, record.E0, record.steps, out);
  simulation.finalState =
      stateAfter(run.carried(), request.parameters, request.catchment,
                 initial, record.steps, request.start);
  return simulation;
}

void checkParameterSets(const std::vector<Parameters>& sets,
                        const std::string& rowName, std::size_t firstRow) {
  for (std::size_t k = 0; k < sets.size(); ++k) {
    checkParameters(sets[k], rowName + " " + std::to_string(k + firstRow));
  }
}

std::vector<double> simulateSets(const SetsRequest& request) {
  const Record& record = request.record;
  checkForcing(record);
  checkCatchment(request.catchment);
  checkParameterSets(request.sets, "parameter set");
  std::vector<double> discharge(request.sets.size() * record.steps);
  std::vector<double*> rows;
  for (std::size_t k = 0; k < request.sets.size(); ++k) {
    rows.push_back(discharge.data() + k * record.steps);
  }
  runModels(request.sets.data(), request.sets.size(), record.P, record.E0,
            record.steps, rows.data(), request.catchment);
  return discharge;
}

}  // namespace fit
}  // namespace tamru
