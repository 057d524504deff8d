#pragma once
// What every binding file of the module shares: numpy arrays in and out,
// the catchment and times as Python hands them over, and the score report.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/hourly_time.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/scores/period.h"
#include "core/scores/scores.h"
#include "core/jobs/request_checks.h"
#include "core/jobs/snow_forcing.h"
#include "model/catchment.h"

namespace tamru_python {

namespace py = pybind11;

// Any array-like, converted to contiguous doubles (no copy when it is one).
using Series = py::array_t<double, py::array::c_style | py::array::forcecast>;
// A catchment as Python hands it over: (area, unit-hydrograph ordinates);
// none for the built-in one.
using CatchmentValue = std::optional<std::pair<double, std::vector<double>>>;
using Range = std::pair<double, double>;

// --- Arrays ---

// The values of a one-dimensional series of n values.
inline const double* valuesOf(const Series& series, std::size_t n, const char* name) {
  if (series.ndim() != 1 || static_cast<std::size_t>(series.size()) != n) {
    throw std::invalid_argument(std::string(name) +
                                ": needs one dimension and " +
                                std::to_string(n) + " values");
  }
  return series.data();
}

inline std::size_t lengthOf(const Series& series) {
  return static_cast<std::size_t>(series.size());
}

// The forcing of a run as the library takes it: precipitation and
// evaporation of one length, and the observed discharge when there is one.
inline tamru::fit::Record recordOf(const Series& P, const Series& E0,
                                   const Series* observed = nullptr) {
  const std::size_t n = lengthOf(P);
  return {valuesOf(P, n, "precipitation"), valuesOf(E0, n, "evaporation"),
          observed ? valuesOf(*observed, n, "observed") : nullptr, n};
}

// A numpy array that takes over the vector's memory.
template <class T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule owner(owned,
                    [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(owned->size(), owned->data(), owner);
}

inline tamru::Catchment catchmentOf(const CatchmentValue& value) {
  if (!value) {
    return tamru::builtInCatchment();
  }
  return tamru::Catchment{value->first, value->second};
}

inline std::pair<double, std::vector<double>> pairOf(
    const tamru::Catchment& catchment) {
  return {catchment.area, catchment.unitHydrograph};
}

// The rows of a (sets, n) table, each an array of n values (what names the
// table in a refusal).
template <class Row>
std::vector<Row> rowsOf(const Series& sets, const char* what) {
  const std::size_t n = std::tuple_size<Row>::value;
  if (sets.ndim() != 2 || static_cast<std::size_t>(sets.shape(1)) != n) {
    throw std::invalid_argument(std::string(what) +
                                ": needs two dimensions, " +
                                std::to_string(n) + " values a row");
  }
  std::vector<Row> rows(static_cast<std::size_t>(sets.shape(0)));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::copy_n(sets.data() + k * n, n, rows[k].begin());
  }
  return rows;
}

// The rows of a (sets, 14) table of parameter sets.
inline std::vector<tamru::Parameters> parameterSetsOf(const Series& sets) {
  return rowsOf<tamru::Parameters>(sets, "parameter sets");
}

// The rows of a (sets, 7) table of the snow routine's parameters.
inline std::vector<tamru::SnowParameters> snowSetsOf(const Series& sets) {
  return rowsOf<tamru::SnowParameters>(sets, "snow parameter sets");
}

// The ranges, each (lower, upper), as bounds: RequestError for a range
// upside down, BoundsError for a bound outside its parameter's domain.
tamru::fit::Bounds checkedBounds(const std::vector<Range>& ranges);

// --- Times ---

// The first step's time of a series, none for none; ValueError when the
// text is no start time.
inline std::optional<tamru::WrittenTime> startTimeOf(
    const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  const auto time = tamru::readStartTime(*text);
  if (!time) {
    throw py::value_error(tamru::unreadableStartTime(*text));
  }
  return time;
}

// The moment of the first step, as startTimeOf reads it.
inline std::optional<tamru::TimePoint> startPointOf(
    const std::optional<std::string>& text) {
  const auto written = startTimeOf(text);
  return written ? std::optional<tamru::TimePoint>(written->time)
                 : std::nullopt;
}

// --- Snow ---

// What a run with snow reads beside the record: the snow parameters and the
// seasonal sines of the steps, which the record's air points into.
struct SnowValues {
  tamru::SnowParameters parameters{};
  std::vector<double> season;
};

// Gives record the air temperature of every step and, when start dates the
// steps, their seasonal sines (kept in values); the snow routine's check
// refuses a run with snow and no temperature.
inline void addSnowAir(tamru::fit::Record& record,
                       const std::optional<Series>& temperature,
                       const std::optional<std::string>& start,
                       SnowValues& values) {
  if (!temperature) {
    tamru::fit::checkAirTemperatures(nullptr, 0, record.steps,
                                     "the snow routine");
  }
  values.season = tamru::fit::seasonalSines(startPointOf(start), record.steps);
  record.air = {valuesOf(*temperature, record.steps, "temperature"),
                values.season.empty() ? nullptr : values.season.data()};
}

// The snow values of a run with snow (parameters: the 7 snow parameters in
// table order), none for a run without.
inline std::optional<SnowValues> snowValuesOf(
    tamru::fit::Record& record,
    const std::optional<std::vector<double>>& parameters,
    const std::optional<Series>& temperature,
    const std::optional<std::string>& start) {
  if (!parameters) {
    return std::nullopt;
  }
  SnowValues values;
  if (parameters->size() != tamru::snowParameterCount) {
    throw std::invalid_argument("snow parameters: needs " +
                                std::to_string(tamru::snowParameterCount) +
                                " values");
  }
  std::copy(parameters->begin(), parameters->end(), values.parameters.begin());
  addSnowAir(record, temperature, start, values);
  return values;
}

// --- Reports ---

// The scores of a period (0-based) as Python's ScoreReport takes them: by
// key in table order, each (key, value or None, reason); the counts; and
// the report's text as people read it, of the headline scores and of every
// score, headed by the period's name and steps, dated from start when there
// is one.
py::dict periodReportOf(const char* name, const tamru::fit::ScoreReport& report,
                        tamru::fit::Period period,
                        std::optional<tamru::TimePoint> start);

// The registration of each concept's functions on the module.
void registerFiles(py::module_& m);
void registerDatedForcing(py::module_& m);
void registerEvaporation(py::module_& m);
void registerModel(py::module_& m);
void registerScores(py::module_& m);
void registerCalibration(py::module_& m);
void registerChecks(py::module_& m);
void registerStates(py::module_& m);
void registerSensitivity(py::module_& m);
void registerSampling(py::module_& m);

}  // namespace tamru_python
