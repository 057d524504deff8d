// NetCDF series files, written by the NetCDF plugin.

#include <date/date.h>
#include <ncDim.h>
#include <ncFile.h>
#include <ncVar.h>


#include "formats/hourly_time.h"
#include "formats/netcdf_bytes.h"
#include "formats/netcdf_plugin.h"

namespace tamru {

namespace {

void writeNetcdf(const std::string& path,
                 const std::vector<NamedSeries>& series, std::size_t steps,
                 std::optional<TimePoint> start) {
  netCDF::NcFile file(path, netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const netCDF::NcDim time = file.addDim("time", steps);
  if (start) {
    netCDF::NcVar times = file.addVar("time", netCDF::ncInt64, time);
    times.putAtt("units", "hours since " +
                              date::format("%Y-%m-%d %H:%M:%S", *start));
    times.putAtt("calendar", "proleptic_gregorian");
    times.putAtt("standard_name", "time");
    std::vector<long long> hours(steps);
    for (std::size_t k = 0; k < steps; ++k) {
      hours[k] = static_cast<long long>(k);
    }
    times.putVar(hours.data());
  } else {
    netCDF::NcVar numbers = file.addVar("step", netCDF::ncInt64, time);
    numbers.putAtt("long_name", "step, counted from 1 (one hour each)");
    std::vector<long long> step(steps);
    for (std::size_t k = 0; k < steps; ++k) {
      step[k] = static_cast<long long>(k + 1);
    }
    numbers.putVar(step.data());
  }
  for (const NamedSeries& one : series) {
    netCDF::NcVar variable = file.addVar(one.name, netCDF::ncDouble, time);
    variable.putAtt("units", one.unit);
    variable.putAtt("long_name", one.description);
    variable.putVar(one.values);
  }
}

}  // namespace

std::string netcdf::seriesFile(const std::vector<NamedSeries>& series,
                               std::size_t steps,
                               std::optional<TimePoint> start) {
  try {
    return netcdfBytes([&](const std::string& path) {
      writeNetcdf(path, series, steps, start);
    });
  } catch (const NetcdfWriteError& error) {
    throw SeriesFileError(error.what());
  }
}

}  // namespace tamru
