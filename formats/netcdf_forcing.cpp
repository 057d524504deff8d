#include "formats/netcdf_forcing.h"

#include <date/date.h>
#include <ncDim.h>
#include <ncException.h>
#include <ncFile.h>
#include <ncVar.h>
#include <ncVarAtt.h>
#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "formats/cf_missing_values.h"
#include "formats/hourly_time.h"
#include "formats/netcdf_plugin.h"

namespace tamru {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::optional<Seconds> unitLength(const std::string& unit) {
  static const std::map<std::string, Seconds> units = {
      {"seconds", Seconds{1}}, {"second", Seconds{1}},  {"s", Seconds{1}},
      {"minutes", Seconds{60}}, {"minute", Seconds{60}}, {"min", Seconds{60}},
      {"hours", Seconds{3600}}, {"hour", Seconds{3600}}, {"h", Seconds{3600}},
      {"days", Seconds{86400}}, {"day", Seconds{86400}}, {"d", Seconds{86400}}};
  const auto found = units.find(lowerCase(unit));
  return found == units.end() ? std::nullopt
                              : std::optional<Seconds>(found->second);
}

// Whatever follows a parsed reference time: blanks, a zero fraction of a
// second, "Z" or "UTC".
bool onlyUtcLeft(std::istream& in) {
  std::string rest;
  std::getline(in, rest);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  if (!rest.empty() && rest[0] == '.') {
    const std::size_t end = rest.find_first_not_of('0', 1);
    rest.erase(0, end == std::string::npos ? rest.size() : end);
  }
  return rest.empty() || rest == "Z" || rest == "UTC";
}

// The reference time as CF writes it: "2021-06-01 00:00:00", with 'T' or a
// blank, one or two digits per field, optional seconds, an optional offset.
std::optional<TimePoint> parseReference(const std::string& text) {
  static const char* const layouts[] = {
      "%Y-%m-%dT%H:%M:%S%Ez", "%Y-%m-%d %H:%M:%S %Ez", "%Y-%m-%d %H:%M:%S%Ez",
      "%Y-%m-%dT%H:%M%Ez",    "%Y-%m-%d %H:%M%Ez",     "%Y-%m-%dT%H:%M:%S",
      "%Y-%m-%d %H:%M:%S",    "%Y-%m-%dT%H:%M",        "%Y-%m-%d %H:%M",
      "%Y-%m-%d"};
  for (const char* layout : layouts) {
    std::istringstream in(text);
    TimePoint time;
    in >> date::parse(layout, time);
    if (!in.fail() && onlyUtcLeft(in)) {
      return time;
    }
  }
  return std::nullopt;
}

std::string stringAttribute(const netCDF::NcVar& variable,
                            const std::string& name) {
  const auto attributes = variable.getAtts();
  const auto found = attributes.find(name);
  if (found == attributes.end()) {
    return {};
  }
  std::string value;
  found->second.getValues(value);
  // Some writers count the C string's NUL in the attribute's length.
  value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
  return value;
}

class NetcdfReader {
 public:
  NetcdfReader(const std::string& path, const ForcingColumns& columns)
      : path_(path), file_(path, netCDF::NcFile::read), columns_(columns) {}

  Forcing read() {
    const netCDF::NcVar time = timeVariable();
    steps_ = time.getDim(0).getSize();
    if (steps_ == 0) {
      fail("the time variable \"" + columns_.time + "\" has no value");
    }
    Forcing forcing;
    forcing.start = readTimes(time);
    // CF times without an offset are UTC.
    forcing.zoning = TimeZoning::utc;
    start_ = *forcing.start;
    forcing.P = readForcing(columns_.P);
    if (!columns_.evaporationOptional ||
        !variable(columns_.E, false).isNull()) {
      forcing.E0 = readForcing(columns_.E);
    }
    const netCDF::NcVar Q = variable(columns_.Q, false);
    forcing.observed =
        Q.isNull() ? std::vector<double>(
                         steps_, std::numeric_limits<double>::quiet_NaN())
                   : cfValues(Q);
    const netCDF::NcVar T = variable(columns_.T, false);
    if (!T.isNull()) {
      forcing.T = cfValues(T);
    }
    return forcing;
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    throw ForcingFormatError(path_, problem);
  }

  netCDF::NcVar timeVariable() {
    const netCDF::NcVar found = file_.getVar(columns_.time);
    if (found.isNull()) {
      fail("no variable \"" + columns_.time +
           "\" (other names go with --columns)");
    }
    if (found.getDimCount() != 1) {
      fail("the time variable \"" + columns_.time +
           "\" must have one dimension");
    }
    timeDimension_ = found.getDim(0);
    return found;
  }

  // A one-dimensional variable along the time (a required one, or null).
  netCDF::NcVar variable(const std::string& name, bool required) const {
    const netCDF::NcVar found = file_.getVar(name);
    if (found.isNull()) {
      if (required) {
        fail("no variable \"" + name + "\" (other names go with --columns)");
      }
      return found;
    }
    if (found.getDimCount() != 1 || found.getDim(0) != timeDimension_) {
      fail("the variable \"" + name +
           "\" must lie along the time's one "
           "dimension \"" +
           timeDimension_.getName() + "\" (" + std::to_string(steps_) +
           " hours)" + dimensionsOf(found));
    }
    const auto attributes = found.getAtts();
    if (attributes.count("scale_factor") || attributes.count("add_offset")) {
      fail("the variable \"" + name +
           "\" is packed (scale_factor, add_offset); its values would not "
           "be exact: store them unpacked");
    }
    return found;
  }

  std::vector<double> values(const netCDF::NcVar& variable) const {
    std::vector<double> values(steps_);
    variable.getVar(values.data());
    return values;
  }

  void checkCalendar(const netCDF::NcVar& time, TimePoint first) const {
    const std::string calendar =
        lowerCase(stringAttribute(time, "calendar"));
    const bool mixed =
        calendar.empty() || calendar == "standard" || calendar == "gregorian";
    if (!mixed && calendar != "proleptic_gregorian") {
      fail("the calendar \"" + calendar +
           "\" is not read: an hourly series needs real dates (standard, "
           "gregorian or proleptic_gregorian)");
    }
    const TimePoint gregorianStart{
        date::sys_days(date::year{1582} / 10 / 15)};
    if (mixed && first < gregorianStart) {
      fail("times before 1582-10-15 in the " +
           (calendar.empty() ? std::string("standard") : calendar) +
           " calendar are Julian dates, which are not read");
    }
  }

  TimePoint readTimes(const netCDF::NcVar& time) const {
    const CfTimeUnits units = parseCfTimeUnits(stringAttribute(time, "units"));
    const std::vector<double> raw = values(time);
    std::vector<TimePoint> times(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
      const double seconds = raw[k] * static_cast<double>(units.unit.count());
      if (!std::isfinite(seconds)) {
        fail("time " + std::to_string(k + 1) + " has no value");
      }
      times[k] = units.reference + Seconds{std::llround(seconds)};
    }
    checkCalendar(time, times[0]);
    if (const auto problem = hourlyAxisProblem(times)) {
      fail(*problem);
    }
    return times[0];
  }

  // ", not along \"x\" (5)": the dimensions a variable lies along.
  static std::string dimensionsOf(const netCDF::NcVar& found) {
    std::string text;
    for (const netCDF::NcDim& dimension : found.getDims()) {
      text += (text.empty() ? ", not along \"" : ", \"") + dimension.getName() +
              "\" (" + std::to_string(dimension.getSize()) + ")";
    }
    return text.empty() ? ", not a single value" : text;
  }

  // A variable's values with what CF marks as no value made NaN.
  std::vector<double> cfValues(const netCDF::NcVar& found) const {
    std::vector<double> series = values(found);
    const CfMissingValues missing(found);
    for (double& value : series) {
      value = missing.valueOf(value);
    }
    return series;
  }

  std::vector<double> readForcing(const std::string& name) const {
    const std::vector<double> series = cfValues(variable(name, true));
    for (std::size_t k = 0; k < series.size(); ++k) {
      if (const auto problem = forcingValueProblem(series[k], name)) {
        fail("time " + std::to_string(k + 1) + " (" +
             formatTime(timeOfStep(start_, k + 1)) + "): " + *problem);
      }
    }
    return series;
  }

  std::string path_;
  netCDF::NcFile file_;
  const ForcingColumns& columns_;
  std::size_t steps_ = 0;
  netCDF::NcDim timeDimension_;
  TimePoint start_{};
};

}  // namespace

CfTimeUnits parseCfTimeUnits(const std::string& units) {
  std::istringstream in(units);
  std::string unit;
  std::string since;
  in >> unit >> since;
  std::string reference;
  std::getline(in >> std::ws, reference);
  const std::optional<Seconds> length = unitLength(unit);
  const std::optional<TimePoint> start =
      lowerCase(since) == "since" ? parseReference(reference) : std::nullopt;
  if (!length || !start) {
    throw ForcingFormatError(
        "", "the time units \"" + units +
        "\" are not CF time units such as \"hours since 2021-06-01 00:00\"");
  }
  return {*start, *length};
}

Forcing netcdf::readForcing(const std::string& path,
                           const ForcingColumns& columns) {
  try {
    return NetcdfReader(path, columns).read();
  } catch (const netCDF::exceptions::NcException& error) {
    // The library's own text names its source file and line: the reason
    // alone is for people.
    throw ForcingFormatError(path, std::string("cannot read as NetCDF: ") +
                                       nc_strerror(error.errorCode()));
  } catch (const ForcingFormatError& error) {
    if (!error.file().empty()) {
      throw;
    }
    throw ForcingFormatError(path, error.problem());
  }
}

}  // namespace tamru
