#pragma once
// Simulating one parameter set: the series of a model run over a forcing,
// discharge and whichever routed flows and storages are asked for. Every
// door that simulates (tamru-fit simulate, the Python package) hands a
// request to simulate and writes or returns its series.

#include <vector>

#include "core/searches/calibration.h"
#include "core/tables/series_table.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

struct SimulationRequest {
  Record record;  // precipitation and evaporation; observed is not read
  Catchment catchment;
  Parameters parameters;
  // The series wanted, each a row of seriesKinds at most once.
  std::vector<const SeriesKind*> series;
};

struct SimulatedSeries {
  const SeriesKind* kind;
  std::vector<double> values;  // one a step
};

// Checks the request (forcing depths, catchment, series) and runs it: the
// series in the request's order. Throws RequestError naming the problem.
std::vector<SimulatedSeries> simulate(const SimulationRequest& request);

}  // namespace fit
}  // namespace tamru
