// Dated forcing: the readers of data.txt, CSV and NetCDF forcing, and
// periods and warm-ups written as steps or ISO 8601 dates and durations.

#include "pytamru/bindings/conversions.h"

#include <optional>
#include <string>

#include "core/jobs/potential_evaporation_input.h"
#include "formats/dated_forcing.h"
#include "formats/forcing_source.h"
#include "formats/hourly_time.h"
#include "core/scores/time_periods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// The first time as the file writes its times ("Z" or the offset when it
// has them), for pandas to keep the offset in the index.
std::optional<std::string> startText(const tamru::Forcing& forcing) {
  if (!forcing.start) {
    return std::nullopt;
  }
  return tamru::formatWrittenTime(
      {*forcing.start, forcing.zoning, forcing.offset});
}

// The columns an option names; ValueError, as for any option, when they
// cannot be read (ForcingFormatError is for the files).
tamru::ForcingColumns columnsOf(const std::string& text) {
  try {
    return tamru::parseForcingColumns(text);
  } catch (const tamru::ForcingFormatError& error) {
    throw py::value_error(error.what());
  }
}

// Raises ValueError naming the first time of an index (seconds since
// 1970, UTC) that does not follow the one before on an hourly axis.
void checkHourlyTimes(
    const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>&
        seconds) {
  std::vector<tamru::TimePoint> times(static_cast<std::size_t>(seconds.size()));
  for (std::size_t k = 0; k < times.size(); ++k) {
    times[k] = tamru::TimePoint(tamru::Seconds{seconds.data()[k]});
  }
  if (const auto problem = tamru::hourlyAxisProblem(times)) {
    throw py::value_error("the index's " + *problem);
  }
}

// (P, E0, observed, T or None, first time or None, problem lines and
// warnings of data.txt); a dated file that cannot be read raises
// ForcingFormatError.
// With pet (an evaporation method), a dated file may lack E, which is
// computed from T as tamru-fit's --pet computes it (RequestError when it
// cannot be).
py::tuple readForcing(const std::string& path,
                      const std::optional<std::string>& start,
                      const std::optional<std::string>& columns,
                      const std::optional<std::string>& pet,
                      const std::optional<double>& latitude,
                      const std::optional<double>& longitude,
                      const std::optional<std::string>& utcOffset) {
  tamru::ForcingSource source;
  source.path = path;
  source.start = startTimeOf(start);
  if (columns) {
    source.columns = columnsOf(*columns);
  }
  source.columns.evaporationOptional = pet.has_value();
  tamru::Problems problems("", nullptr);
  tamru::Forcing forcing;
  {
    py::gil_scoped_release release;
    forcing = tamru::readForcing(source, problems);
    if (pet && forcing.steps() > 0) {
      tamru::fit::addPotentialEvaporation(
          forcing, {*pet, latitude, longitude, utcOffset.value_or("")});
    }
  }
  const std::optional<std::string> first = startText(forcing);
  const py::object T = forcing.T.empty()
                           ? py::object(py::none())
                           : py::object(arrayOf(std::move(forcing.T)));
  return py::make_tuple(arrayOf(std::move(forcing.P)),
                        arrayOf(std::move(forcing.E0)),
                        arrayOf(std::move(forcing.observed)), T, first,
                        problems.lines(), forcing.warnings);
}

}  // namespace

void registerDatedForcing(py::module_& m) {
  py::register_exception<tamru::ForcingFormatError>(m, "ForcingFormatError",
                                                    PyExc_ValueError);
  m.attr("forcing_start_description") = tamru::forcingStartDescription;
  m.attr("forcing_columns_description") = tamru::forcingColumnsDescription;
  m.def("read_dated_forcing", &readForcing, "path"_a, "start"_a = py::none(),
        "columns"_a = py::none(), "pet"_a = py::none(),
        "latitude"_a = py::none(), "longitude"_a = py::none(),
        "utc_offset"_a = py::none(),
        "(P, E0, observed, air temperature T or None, first time (ISO "
        "8601) or None, problem lines, warnings) of a forcing file: "
        "data.txt (dated by start), CSV or NetCDF, its evaporation "
        "computed from T by the method pet when given; "
        "ForcingFormatError for a dated file that cannot be read.");
  m.def(
      "dated_period",
      [](std::size_t steps, const std::optional<std::string>& start,
         const std::string& warmup, const std::string& period) {
        const auto written = startTimeOf(start);
        const tamru::fit::Period chosen = tamru::fit::periodFromText(
            warmup, period, steps,
            written ? std::optional<tamru::TimePoint>(written->time)
                    : std::nullopt,
            written ? written->zoning : tamru::TimeZoning::local);
        return std::make_pair(chosen.first + 1, chosen.last + 1);
      },
      "steps"_a, "start"_a, "warmup"_a, "period"_a,
      "(first, last) steps, counted from 1, both included, that a warm-up "
      "text and a period text choose on a series; its times are written as "
      "start is (with an offset or without).");
  m.def("check_hourly_times", &checkHourlyTimes, "seconds"_a,
        "ValueError naming the first time (seconds since 1970, UTC) that "
        "does not follow the one before it hour by hour, as the forcing "
        "readers name it.");
  m.attr("period_forms") = tamru::fit::periodForms;
  m.attr("warmup_forms") = tamru::fit::warmupForms;
  m.attr("default_warmup_text") = tamru::fit::defaultWarmupText;
  m.attr("validation_forms") = tamru::fit::validationForms;
}

}  // namespace tamru_python
