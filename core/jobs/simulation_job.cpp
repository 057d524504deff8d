#include "core/jobs/simulation_job.h"

#include <algorithm>

#include "core/jobs/request_checks.h"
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

std::vector<SimulatedSeries> simulate(const SimulationRequest& request) {
  const Record& record = request.record;
  checkForcing(record);
  checkCatchment(request.catchment);
  checkSeries(request.series);
  std::vector<SimulatedSeries> series;
  series.reserve(request.series.size());  // the run writes through data()
  ModelSeries out;
  for (const SeriesKind* kind : request.series) {
    series.push_back({kind, std::vector<double>(record.steps)});
    out.*(kind->target) = series.back().values.data();
  }
  runModel(request.parameters, record.P, record.E0, record.steps, out,
           request.catchment);
  return series;
}

}  // namespace fit
}  // namespace tamru
