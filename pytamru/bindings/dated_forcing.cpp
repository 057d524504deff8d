// Dated forcing: the readers of data.txt, CSV and NetCDF forcing, and
// periods and warm-ups written as steps or ISO 8601 dates and durations.

#include "pytamru/bindings/conversions.h"

#include <optional>
#include <string>

#include "app/dated_forcing.h"
#include "app/forcing_source.h"
#include "app/hourly_time.h"
#include "fit/time_periods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

std::optional<tamru::TimePoint> timeOf(const std::optional<std::string>& text,
                                       const char* what) {
  if (!text) {
    return std::nullopt;
  }
  const auto time = tamru::parseTime(*text);
  if (!time) {
    throw py::value_error(std::string(what) + " \"" + *text +
                          "\" is not an ISO 8601 time such as "
                          "2021-06-01T00:00");
  }
  return time;
}

std::optional<std::string> textOf(const std::optional<tamru::TimePoint>& time) {
  return time ? std::optional<std::string>(tamru::formatTime(*time))
              : std::nullopt;
}

// (P, E0, observed, first time or None, problem lines and warnings of
// data.txt); a dated file that cannot be read raises ForcingFormatError.
py::tuple readForcing(const std::string& path,
                      const std::optional<std::string>& start,
                      const std::optional<std::string>& columns) {
  tamru::ForcingSource source;
  source.path = path;
  source.start = timeOf(start, "the start time");
  if (columns) {
    source.columns = tamru::parseForcingColumns(*columns);
  }
  tamru::Problems problems("", nullptr);
  tamru::Forcing forcing;
  {
    py::gil_scoped_release release;
    forcing = tamru::readForcing(source, problems);
  }
  const std::optional<std::string> first = textOf(forcing.start);
  return py::make_tuple(arrayOf(std::move(forcing.P)),
                        arrayOf(std::move(forcing.E0)),
                        arrayOf(std::move(forcing.observed)), first,
                        problems.lines(), forcing.warnings);
}

}  // namespace

void registerDatedForcing(py::module_& m) {
  py::register_exception<tamru::ForcingFormatError>(m, "ForcingFormatError",
                                                    PyExc_ValueError);
  m.def("read_dated_forcing", &readForcing, "path"_a, "start"_a = py::none(),
        "columns"_a = py::none(),
        "(P, E0, observed, first time (ISO 8601) or None, problem lines, "
        "warnings) of a forcing file: data.txt (dated by start), CSV or "
        "NetCDF; "
        "ForcingFormatError for a dated file that cannot be read.");
  m.def(
      "step_range",
      [](const std::string& text, std::size_t steps,
         const std::optional<std::string>& start, bool both_needed) {
        const tamru::fit::StepRange range = tamru::fit::readStepRange(
            text, steps, timeOf(start, "the start time"), both_needed,
            "the period");
        return std::make_pair(range.first, range.last);
      },
      "text"_a, "steps"_a, "start"_a = py::none(), "both_needed"_a = false,
      "(first, last) steps, counted from 1 and either None, of a period "
      "text: FIRST:LAST or an ISO 8601 interval FIRST/LAST on a series of "
      "that many hourly steps starting at start.");
  m.def(
      "warmup_steps",
      [](const std::string& text) {
        return tamru::fit::readWarmup(text, "the warm-up");
      },
      "text"_a,
      "Steps of a warm-up text: a number of steps or an ISO 8601 duration "
      "(P1Y = 365 days, P30D, PT12H); None for an empty text.");
  m.def(
      "dated_period",
      [](std::size_t steps, const std::optional<std::string>& start,
         const std::string& warmup, const std::string& period) {
        const tamru::fit::Period chosen = tamru::fit::periodFromText(
            warmup, period, steps, timeOf(start, "the start time"),
            {"the warm-up", "the period"});
        return std::make_pair(chosen.first + 1, chosen.last + 1);
      },
      "steps"_a, "start"_a, "warmup"_a, "period"_a,
      "(first, last) steps, counted from 1, both included, that a warm-up "
      "text and a period text choose on a series.");
  m.def(
      "describe_times",
      [](std::size_t first, std::size_t last, const std::string& start) {
        if (first == 0 || last < first) {
          throw py::value_error("a period's steps count from 1, its last "
                                "at or after its first");
        }
        return tamru::fit::describeTimes({first - 1, last - 1},
                                         timeOf(start, "the start time"));
      },
      "first"_a, "last"_a, "start"_a,
      "The times of the steps first to last (counted from 1) of an hourly "
      "series from start, as reports show them: \"2022-01-01T00:00 to "
      "2022-12-31T23:00\".");
}

}  // namespace tamru_python
