// Dated forcing: the readers of data.txt, CSV and NetCDF forcing, and
// periods and warm-ups written as steps or ISO 8601 dates and durations.

#include "pytamru/bindings/conversions.h"

#include <optional>
#include <string>

#include "formats/dated_forcing.h"
#include "formats/forcing_source.h"
#include "formats/hourly_time.h"
#include "core/scores/time_periods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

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
  m.attr("forcing_start_description") = tamru::forcingStartDescription;
  m.attr("forcing_columns_description") = tamru::forcingColumnsDescription;
  m.def("read_dated_forcing", &readForcing, "path"_a, "start"_a = py::none(),
        "columns"_a = py::none(),
        "(P, E0, observed, first time (ISO 8601) or None, problem lines, "
        "warnings) of a forcing file: data.txt (dated by start), CSV or "
        "NetCDF; "
        "ForcingFormatError for a dated file that cannot be read.");
  m.def(
      "dated_period",
      [](std::size_t steps, const std::optional<std::string>& start,
         const std::string& warmup, const std::string& period) {
        const tamru::fit::Period chosen = tamru::fit::periodFromText(
            warmup, period, steps, timeOf(start, "the start time"));
        return std::make_pair(chosen.first + 1, chosen.last + 1);
      },
      "steps"_a, "start"_a, "warmup"_a, "period"_a,
      "(first, last) steps, counted from 1, both included, that a warm-up "
      "text and a period text choose on a series.");
  m.attr("period_forms") = tamru::fit::periodForms;
  m.attr("warmup_forms") = tamru::fit::warmupForms;
  m.attr("default_warmup_text") = tamru::fit::defaultWarmupText;
  m.attr("validation_forms") = tamru::fit::validationForms;
}

}  // namespace tamru_python
