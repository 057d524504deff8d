#include "core/jobs/simulation_job.h"

#include <algorithm>

#include "core/jobs/request_checks.h"
#include "model/model_batch.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {

namespace {

void checkSeries(const std::vector<const SeriesKind*>& series, bool snow) {
  if (series.empty()) {
    throw RequestError("no series is asked for");
  }
  for (std::size_t k = 0; k < series.size(); ++k) {
    if (series[k]->snow && !snow) {
      throw RequestError(std::string("the series ") + series[k]->name +
                         " comes from the snow routine, which this run "
                         "does not have");
    }
    if (std::find(series.begin(), series.begin() + k, series[k]) !=
        series.begin() + k) {
      throw RequestError(std::string("the series ") + series[k]->name +
                         " is asked for twice");
    }
  }
}

// The run of parameters, with the snow routine when snow is given, from
// initial or else from the parameters' initial moisture and an empty pack.
ModelRun startingRun(const Parameters& parameters,
                     const std::optional<SnowParameters>& snow,
                     const std::optional<SavedState>& initial,
                     const Catchment& catchment) {
  if (snow && initial) {
    return ModelRun(parameters, *snow, initial->carried, catchment);
  }
  if (snow) {
    return ModelRun(parameters, *snow, catchment);
  }
  if (initial) {
    return ModelRun(parameters, initial->carried, catchment);
  }
  return ModelRun(parameters, catchment);
}

}  // namespace

Simulation simulate(const SimulationRequest& request) {
  const Record& record = request.record;
  checkForcing(record);
  checkCatchment(request.catchment);
  checkParameters(request.parameters, "the parameters");
  const std::optional<TimePoint> startTime =
      request.start ? std::optional<TimePoint>(request.start->time)
                    : std::nullopt;
  checkSnowRun(record, request.snow, "the snow parameters", startTime);
  checkSeries(request.series, record.snow());
  const std::optional<SavedState>& initial = request.initialState;
  const std::optional<SnowParameters> snow =
      record.snow() ? std::optional<SnowParameters>(request.snow)
                    : std::nullopt;
  if (initial) {
    checkStateFits(*initial, request.parameters, snow, request.catchment,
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
  ModelRun run = startingRun(request.parameters, snow, initial,
                             request.catchment);
  if (snow) {
    runModel(run, record.P, record.E0, record.air, record.steps, out);
  } else {
    runModel(run, record.P, record.E0, record.steps, out);
  }
  simulation.finalState =
      stateAfter(run.carried(), request.parameters, snow, request.catchment,
                 initial, record.steps, request.start);
  return simulation;
}

void checkParameterSets(const std::vector<Parameters>& sets,
                        const std::string& rowName, std::size_t firstRow) {
  for (std::size_t k = 0; k < sets.size(); ++k) {
    checkParameters(sets[k], rowName + " " + std::to_string(k + firstRow));
  }
}

void checkSets(const SetsRequest& request) {
  const Record& record = request.record;
  checkForcing(record, request.start);
  checkCatchment(request.catchment);
  checkParameterSets(request.sets, "parameter set");
  if (record.snow()) {
    if (request.snowSets.size() != request.sets.size()) {
      throw RequestError("a run with snow needs the snow parameters of "
                         "each of the " + std::to_string(request.sets.size()) +
                         " parameter sets, not " +
                         std::to_string(request.snowSets.size()));
    }
    // The temperature once, not once a set.
    checkAirTemperature(record, request.start);
    for (std::size_t k = 0; k < request.snowSets.size(); ++k) {
      checkSnowParameters(request.snowSets[k],
                          "parameter set " + std::to_string(k + 1), record);
    }
  }
}

std::vector<double> simulateSets(const SetsRequest& request) {
  checkSets(request);
  const Record& record = request.record;
  std::vector<double> discharge(request.sets.size() * record.steps);
  std::vector<double*> rows;
  for (std::size_t k = 0; k < request.sets.size(); ++k) {
    rows.push_back(discharge.data() + k * record.steps);
  }
  runModels(request.sets.data(),
            record.snow() ? request.snowSets.data() : nullptr, record.air,
            request.sets.size(), record.P, record.E0, record.steps,
            rows.data(), request.catchment);
  return discharge;
}

}  // namespace fit
}  // namespace tamru
