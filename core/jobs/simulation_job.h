#pragma once
// Simulating one parameter set: the series of a model run over a forcing,
// discharge and whichever routed flows and storages are asked for. Every
// door that simulates (tamru-fit simulate, the Python package) hands a
// request to simulate and writes or returns its series.

#include <cstddef>
#include <string>
#include <optional>
#include <vector>

#include "formats/time_point.h"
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
  // The series wanted, each a row of seriesKinds at most once; the snow
  // routine's only with snow.
  std::vector<const SeriesKind*> series;
  // The snow routine's, read when the record has air temperatures.
  SnowParameters snow{};
  // The time of the first step, which names a faulty step's time.
  std::optional<TimePoint> start;
};

struct SimulatedSeries {
  const SeriesKind* kind;
  std::vector<double> values;  // one a step
};

// Checks the request (forcing depths, catchment, parameters in their
// domains, series) and runs it: the series in the request's order. Throws
// RequestError naming the problem.
std::vector<SimulatedSeries> simulate(const SimulationRequest& request);

// Many parameter sets on one forcing: an ensemble, or a table of sets.
struct SetsRequest {
  Record record;  // precipitation and evaporation; observed is not read
  Catchment catchment;
  std::vector<Parameters> sets;
  // One a set, read when the record has air temperatures.
  std::vector<SnowParameters> snowSets;
};

// Every set within its parameters' domains; a refusal names the set by its
// row after rowName ("parameter set 3: ..."), the first set numbered
// firstRow (2 for the line after a table file's header).
void checkParameterSets(const std::vector<Parameters>& sets,
                        const std::string& rowName, std::size_t firstRow = 1);

// Checks the request as simulate does, every set as checkParameterSets
// does, and runs the sets side by side: the discharge of set k is row k,
// record.steps values from k * record.steps, with the bits simulate gives
// for that set alone.
std::vector<double> simulateSets(const SetsRequest& request);

}  // namespace fit
}  // namespace tamru
