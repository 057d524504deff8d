#pragma once
// Simulating one parameter set: the series of a model run over a forcing,
// discharge and whichever routed flows and storages are asked for. Every
// door that simulates (tamru-fit simulate, the Python package) hands a
// request to simulate and writes or returns its series.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs/saved_state.h"
#include "core/searches/calibration.h"
#include "formats/hourly_time.h"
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
  // The time of the first step; none when the steps have no dates.
  std::optional<WrittenTime> start;
  // The state the run goes on from, in place of the parameters' initial
  // moisture; none: from the initial moisture.
  std::optional<SavedState> initialState;
  // The snow routine's, read when the record has air temperatures.
  SnowParameters snow{};
};

struct SimulatedSeries {
  const SeriesKind* kind;
  std::vector<double> values;  // one a step
};

struct Simulation {
  std::vector<SimulatedSeries> series;  // in the request's order
  // What the run carries after its last step, to go on from.
  SavedState finalState;
};

// Checks the request (forcing depths, catchment, parameters in their
// domains, series, that the run may go on from the initial state) and runs
// it. Throws RequestError naming the problem.
Simulation simulate(const SimulationRequest& request);

// Many parameter sets on one forcing: an ensemble, or a table of sets.
struct SetsRequest {
  Record record;  // precipitation and evaporation; observed is not read
  Catchment catchment;
  std::vector<Parameters> sets;
  // One a set, read when the record has air temperatures.
  std::vector<SnowParameters> snowSets;
  // The time of the first step, which refusals name; none when undated.
  std::optional<TimePoint> start;
};

// Every set within its parameters' domains; a refusal names the set by its
// row after rowName ("parameter set 3: ..."), the first set numbered
// firstRow (2 for the line after a table file's header).
void checkParameterSets(const std::vector<Parameters>& sets,
                        const std::string& rowName, std::size_t firstRow = 1);

// Checks the request as simulate does, every set as checkParameterSets
// does, and with snow each set's snow parameters and the air temperature:
// RequestError naming the first problem.
void checkSets(const SetsRequest& request);

// Checks the request as checkSets does, and runs the sets side by side: the discharge of set k is row k,
// record.steps values from k * record.steps, with the bits simulate gives
// for that set alone.
std::vector<double> simulateSets(const SetsRequest& request);

}  // namespace fit
}  // namespace tamru
