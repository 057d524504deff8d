// The model run over arrays.

#include "pytamru/bindings/conversions.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/searches/calibration.h"
#include "core/jobs/simulation_job.h"
#include "core/jobs/state_file.h"
#include "model/model_run.h"
#include "core/tables/series_table.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// The series table's rows: name, unit, description.
py::list seriesTable() {
  py::list rows;
  for (const tamru::fit::SeriesKind& kind : tamru::fit::seriesKinds) {
    rows.append(py::dict("name"_a = kind.name, "unit"_a = kind.unit,
                         "description"_a = kind.description,
                         "snow"_a = kind.snow));
  }
  return rows;
}

// The discharge of every step, or with components every series of the
// series table (ModelSeries' order); with returnState, a pair of that and
// the text of the state after the last step. The run goes on from the
// state text initialState when there is one; start is the time of the
// first step (none: undated). With snow (its 7 parameters), the snow
// routine runs before the model on the air temperature of every step, and
// components add the snow routine's series.
py::object runModel(const tamru::Parameters& par, const Series& P,
                    const Series& E0, const CatchmentValue& catchmentValue,
                    bool components, const std::optional<std::string>& start,
                    const std::optional<std::string>& initialState,
                    bool returnState,
                    const std::optional<std::vector<double>>& snow,
                    const std::optional<Series>& temperature) {
  tamru::fit::SimulationRequest request;
  request.record = recordOf(P, E0);
  const std::optional<SnowValues> snowValues =
      snowValuesOf(request.record, snow, temperature, start);
  if (snowValues) {
    request.snow = snowValues->parameters;
  }
  request.catchment = catchmentOf(catchmentValue);
  request.parameters = par;
  request.start = startTimeOf(start);
  if (initialState) {
    request.initialState =
        tamru::fit::parseState(*initialState, "the initial state");
  }
  for (const tamru::fit::SeriesKind& kind : tamru::fit::seriesKinds) {
    if ((components && (snowValues || !kind.snow)) ||
        request.series.empty()) {
      request.series.push_back(&kind);
    }
  }
  tamru::fit::Simulation simulated;
  {
    py::gil_scoped_release release;
    simulated = tamru::fit::simulate(request);
  }
  std::vector<py::array_t<double>> series;
  for (tamru::fit::SimulatedSeries& one : simulated.series) {
    series.push_back(arrayOf(std::move(one.values)));
  }
  const py::object result =
      components ? py::object(py::tuple(py::cast(series))) : series[0];
  if (!returnState) {
    return result;
  }
  return py::make_tuple(result, tamru::fit::stateText(simulated.finalState));
}

// The simulation job of many sets: a row (sets, 14) of parameters each, on
// the forcing P, E0. With snowSets (a row of the 7 snow parameters for each
// set), the snow routine runs before the model on the air temperature of
// every step, its seasonal swing dated from start (the sines kept in
// season, which the record points into).
tamru::fit::SetsRequest setsRequestOf(const Series& sets, const Series& P,
                                      const Series& E0,
                                      const CatchmentValue& catchmentValue,
                                      const std::optional<std::string>& start,
                                      const std::optional<Series>& snowSets,
                                      const std::optional<Series>& temperature,
                                      SnowValues& season) {
  tamru::fit::SetsRequest request;
  request.record = recordOf(P, E0);
  request.catchment = catchmentOf(catchmentValue);
  request.sets = parameterSetsOf(sets);
  request.start = startPointOf(start);
  if (snowSets) {
    request.snowSets = snowSetsOf(*snowSets);
    addSnowAir(request.record, temperature, start, season);
  }
  return request;
}

// The discharge of every step for each set of setsRequestOf's request, a
// row of steps a set, checked as one set is.
py::array runModels(const Series& sets, const Series& P, const Series& E0,
                    const CatchmentValue& catchmentValue,
                    const std::optional<std::string>& start,
                    const std::optional<Series>& snowSets,
                    const std::optional<Series>& temperature) {
  SnowValues season;
  const tamru::fit::SetsRequest request = setsRequestOf(
      sets, P, E0, catchmentValue, start, snowSets, temperature, season);
  std::vector<double> discharge;
  {
    py::gil_scoped_release release;
    discharge = tamru::fit::simulateSets(request);
  }
  const py::ssize_t rows = static_cast<py::ssize_t>(request.sets.size());
  const py::ssize_t steps = static_cast<py::ssize_t>(request.record.steps);
  return arrayOf(std::move(discharge)).reshape({rows, steps});
}

// runModels' checks alone, for a door that refuses before it sends the
// runs away.
void checkSets(const Series& sets, const Series& P, const Series& E0,
               const CatchmentValue& catchmentValue,
               const std::optional<std::string>& start,
               const std::optional<Series>& snowSets,
               const std::optional<Series>& temperature) {
  SnowValues season;
  tamru::fit::checkSets(setsRequestOf(sets, P, E0, catchmentValue, start,
                                      snowSets, temperature, season));
}

// Benchmark only: the best wall time in seconds, over repeats, of the C++
// entry's own run for the same values (discharge into a new array, as
// simulateRecord gives it), with no conversion in the way.
double runModelSeconds(const tamru::Parameters& par, const Series& P,
                       const Series& E0, int repeats) {
  const tamru::fit::Record record = recordOf(P, E0);
  py::gil_scoped_release release;
  double best = std::numeric_limits<double>::infinity();
  for (int k = 0; k < repeats; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<double> discharge =
        tamru::fit::simulateRecord(par, record, tamru::builtInCatchment());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    best = std::min(best, seconds);
  }
  return best;
}

}  // namespace

void registerModel(py::module_& m) {
  m.def("run_model", &runModel, "parameters"_a, "precipitation"_a,
        "evaporation"_a, "catchment"_a = py::none(), "components"_a = false,
        "start"_a = py::none(), "initial_state"_a = py::none(),
        "return_state"_a = false, "snow"_a = py::none(),
        "temperature"_a = py::none(),
        "Discharge of every step; with components every series of "
        "series_table(), in its order (the snow routine's with snow only); "
        "going on from the state text initial_state, the first step at "
        "start; with return_state, a pair of that and the text of the state "
        "after the last step. With snow (the 7 snow parameters), the snow "
        "routine runs first on the air temperature (°C) of every step.");
  m.def("series_table", &seriesTable,
        "The series a run gives, in run_model's order: name, unit "
        "(UDUNITS-2), description.");
  m.def("run_models", &runModels, "parameter_sets"_a, "precipitation"_a,
        "evaporation"_a, "catchment"_a = py::none(), "start"_a = py::none(),
        "snow_sets"_a = py::none(), "temperature"_a = py::none(),
        "Discharge of every step (columns) for each parameter set (rows of "
        "14), the sets run side by side; each row has the bits run_model "
        "gives for its set. With snow_sets (rows of the 7 snow parameters, "
        "one a set), the snow routine runs first on the air temperature "
        "(°C) of every step, the first step at start.");
  m.def("check_sets", &checkSets, "parameter_sets"_a, "precipitation"_a,
        "evaporation"_a, "catchment"_a = py::none(), "start"_a = py::none(),
        "snow_sets"_a = py::none(), "temperature"_a = py::none(),
        "RequestError naming the first problem run_models would refuse for "
        "the same arguments; nothing is run.");
  m.def("_run_model_seconds", &runModelSeconds, "parameters"_a,
        "precipitation"_a, "evaporation"_a, "repeats"_a = 5,
        "Benchmark only: best time (s) of the C++ run into a new array.");

}

}  // namespace tamru_python
