// The library's checks of a request, for the Python doors to make before
// any work starts (before a search, a cluster or a thread), so that every
// door refuses what tamru-fit refuses, in its words.

#include "pytamru/bindings/conversions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/jobs/output_files.h"
#include "core/jobs/request_checks.h"
#include "core/jobs/score_report_text.h"
#include "core/jobs/simulation_job.h"
#include "core/searches/methods.h"
#include "core/scores/time_periods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// (role, path) pairs as the library names files; a path of None is none.
using Files = std::vector<std::pair<std::string, std::optional<std::string>>>;

std::vector<tamru::fit::NamedFile> namedFiles(const Files& files) {
  std::vector<tamru::fit::NamedFile> named;
  for (const auto& [role, path] : files) {
    named.push_back({role, path.value_or("")});
  }
  return named;
}

// value, a count of the kind key, when it lies in the library's limit. A
// Python int may be negative or beyond 64 bits: the library reads it as
// written, as tamru-fit reads its options.
py::int_ checkedCount(const std::string& key, const py::int_& value) {
  const tamru::fit::CountLimit& limit = tamru::fit::countLimit(key);
  tamru::fit::checkCount(
      limit, tamru::fit::countFromText(limit, py::repr(value).cast<std::string>()));
  return value;
}

void checkParameterSets(const Series& sets, const std::string& rowName,
                        std::size_t firstRow) {
  std::vector<tamru::Parameters> parameters = parameterSetsOf(sets);
  tamru::fit::checkParameterSets(parameters, rowName, firstRow);
}

// The time of a series' first step as written, and how its times are
// written (with or without an offset), which a period's times follow.
std::pair<std::optional<tamru::TimePoint>, tamru::TimeZoning> firstTime(
    const std::optional<std::string>& start) {
  const auto written = startTimeOf(start);
  if (!written) {
    return {std::nullopt, tamru::TimeZoning::local};
  }
  return {written->time, written->zoning};
}

// (first, last) counted from 1 of a period, None for none.
py::object stepsOrNone(const std::optional<tamru::fit::Period>& period) {
  if (!period) {
    return py::none();
  }
  return py::make_tuple(period->first + 1, period->last + 1);
}

// The checks of counts, forcing, catchment and parameters.
void defineRequestChecks(py::module_& m) {
  m.def(
      "check_forcing",
      [](const Series& P, const Series& E0,
         const std::optional<std::string>& start) {
        tamru::fit::checkForcing(recordOf(P, E0),
                                 startPointOf(start));
      },
      "precipitation"_a, "evaporation"_a, "start"_a = py::none(),
      "RequestError naming the first step whose precipitation or evaporation "
      "is not a finite depth, 0 or more, with its time when start (ISO "
      "8601) is the time of the first step.");
  m.def(
      "check_air_temperatures",
      [](const Series& T, std::size_t steps, const std::string& user,
         const std::optional<std::string>& start) {
        tamru::fit::checkAirTemperatures(T.data(), T.size(), steps, user,
                                         startPointOf(start));
      },
      "temperature"_a, "steps"_a, "user"_a, "start"_a = py::none(),
      "RequestError unless temperature holds the air temperature (°C) of "
      "each of steps steps, finite and not below absolute zero, for user "
      "(\"the snow routine\"), naming the first step that does not, with "
      "its time when start (ISO 8601) is the time of the first step; an "
      "empty temperature is a forcing without one.");
  m.def(
      "count_name",
      [](const std::string& key) {
        return std::string(tamru::fit::countLimit(key).what);
      },
      "kind"_a, "How messages name a count of kind (\"the budget\").");
  m.def("checked_count", &checkedCount, "kind"_a, "value"_a,
        "value when it is a count of kind (threads, workers, budget, "
        "samples, batch size, seeds) within the library's limit; "
        "RequestError otherwise.");
  m.def(
      "checked_seed",
      [](const py::int_& value, const std::string& what) {
        return tamru::fit::seedFromText(what, py::repr(value).cast<std::string>());
      },
      "value"_a, "what"_a = "seed",
      "value when it is a seed, 0 to 2^64 - 1; RequestError naming it as "
      "what otherwise.");
  m.def(
      "check_catchment",
      [](const CatchmentValue& catchment) {
        tamru::fit::checkCatchment(catchmentOf(catchment));
      },
      "catchment"_a,
      "RequestError unless (area, ordinates) is a catchment the model can "
      "route: area finite and above 0, ordinates finite, 0 or more.");
  m.def(
      "check_parameters",
      [](const tamru::Parameters& parameters) {
        tamru::fit::checkParameters(parameters, "the parameters");
      },
      "parameters"_a,
      "RequestError naming the first parameter outside its domain.");
  m.def("check_parameter_sets", &checkParameterSets, "sets"_a,
        "row_name"_a = "parameter set", "first_row"_a = 1,
        "RequestError naming the first row (numbered from first_row, after "
        "row_name) of a "
        "(sets, 14) table with a parameter outside its domain.");
}

// The checks of bounds and of the search they leave.
void defineSearchChecks(py::module_& m) {
  m.def(
      "check_search",
      [](const std::string& method, std::uint64_t budget,
         const std::vector<Range>& ranges) {
        tamru::fit::SearchSettings settings;
        settings.method = tamru::fit::methodNamed(method);
        settings.budget = budget;
        const tamru::fit::Bounds bounds = checkedBounds(ranges);
        tamru::fit::checkMinimumBudget(
            settings, static_cast<std::size_t>(std::count_if(
                          bounds.begin(), bounds.begin() + tamru::parameterCount,
                          [](const auto& range) { return !range.fixed(); })));
      },
      "method"_a, "budget"_a, "bounds"_a,
      "ValueError when the budget is below the method's smallest for the "
      "parameters the bounds leave free, as tamru-fit refuses it before "
      "its search.");
  m.def(
      "check_no_snow_bounds",
      [](const std::vector<Range>& ranges, const std::string& job) {
        tamru::fit::checkNoSnowBounds(checkedBounds(ranges), job.c_str());
      },
      "bounds"_a, "job"_a,
      "RequestError naming the first parameter of the snow routine whose "
      "range the bounds change, for a job (\"calibration\") without snow, "
      "as tamru-fit refuses it.");
  m.def(
      "check_bounds",
      [](const std::vector<Range>& ranges) { checkedBounds(ranges); },
      "bounds"_a,
      "RequestError for a range whose lower bound is above its upper one, "
      "BoundsError for a bound outside its parameter's domain, as "
      "tamru-fit checks a request's bounds.");
}

void defineOutputChecks(py::module_& m) {
  m.def(
      "output_clash",
      [](const Files& inputs, const Files& outputs) {
        return tamru::fit::outputClash(namedFiles(inputs),
                                       namedFiles(outputs));
      },
      "inputs"_a, "outputs"_a,
      "The message naming the first output, each (role, path), that is the "
      "same file as an input or an earlier output (a device such as "
      "/dev/null is none); None when none is.");
  m.def(
      "unwritable_output",
      [](const Files& outputs) {
        return tamru::fit::unwritableOutput(namedFiles(outputs));
      },
      "outputs"_a,
      "The message naming the first output, each (role, path), that is a "
      "folder or lies in a folder that does not exist or cannot be "
      "written; None when each can be written.");
  m.def(
      "unwritable_folder",
      [](const std::string& role, const std::string& path) {
        return tamru::fit::unwritableFolder({role, path});
      },
      "role"_a, "path"_a,
      "The message naming the results folder (made when missing) that "
      "cannot be: a file in its place, or a folder or parent folder that "
      "does not exist or cannot be written; None when it can be.");
}

void definePeriodChecks(py::module_& m) {
  m.def(
      "check_start_time",
      [](const std::optional<std::string>& start) { startTimeOf(start); },
      "start"_a,
      "ValueError when the text (None: none) is no start time: an ISO 8601 "
      "time, or a date alone for its midnight.");
  m.def("check_period_texts", &tamru::fit::checkPeriodTexts, "warmup"_a,
        "period"_a, "validation"_a,
        "PeriodError when a text (empty: none) is no warm-up, period or "
        "validation period, whatever the series: the check of options "
        "before any series is read.");
  m.def(
      "split_sample_periods",
      [](std::size_t steps, const std::optional<std::string>& start,
         const std::string& warmup, const std::string& calibration,
         const std::string& validation) {
        const auto [first, zoning] = firstTime(start);
        const tamru::fit::CalibrationPeriods periods =
            tamru::fit::splitSampleFromText(warmup, calibration, validation,
                                            steps, first, zoning);
        return std::make_pair(stepsOrNone(periods.calibration),
                              stepsOrNone(periods.validation));
      },
      "steps"_a, "start"_a, "warmup"_a, "calibration"_a, "validation"_a,
      "The calibration and validation periods (first, last), counted from "
      "1, of a split-sample test: the first half of the steps after the "
      "warm-up and the rest, unless given.");
  m.def(
      "validation_overlap_line",
      [](const std::pair<std::size_t, std::size_t>& calibration,
         const std::pair<std::size_t, std::size_t>& validation) {
        return tamru::fit::validationOverlapLine(
            {calibration.first - 1, calibration.second - 1},
            {validation.first - 1, validation.second - 1});
      },
      "calibration"_a, "validation"_a,
      "The line closing a validation report whose period, (first, last) "
      "counted from 1, shares steps with the calibration period; empty "
      "when they are apart.");
  m.def(
      "validation_period",
      [](std::size_t steps, const std::optional<std::string>& start,
         const std::string& text) {
        const auto [first, zoning] = firstTime(start);
        return stepsOrNone(
            tamru::fit::validationFromText(text, steps, first, zoning));
      },
      "steps"_a, "start"_a, "text"_a,
      "(first, last), counted from 1, of a validation period written with "
      "both ends; None for an empty text.");
}

}  // namespace

void registerChecks(py::module_& m) {
  // A request refused before any work, its message tamru-fit's too.
  py::register_exception<tamru::fit::RequestError>(m, "RequestError",
                                                   PyExc_ValueError);
  defineRequestChecks(m);
  defineSearchChecks(m);
  defineOutputChecks(m);
  definePeriodChecks(m);
}

}  // namespace tamru_python
