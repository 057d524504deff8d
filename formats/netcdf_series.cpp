// NetCDF series files, written by the NetCDF plugin.

#include <date/date.h>
#include <ncDim.h>
#include <ncException.h>
#include <ncFile.h>
#include <ncVar.h>
#include <netcdf.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/hourly_time.h"
#include "formats/netcdf_plugin.h"

namespace tamru {

namespace {

// A file name of its own in the temporary folder, removed when done.
class TemporaryFile {
 public:
  TemporaryFile() {
    path_ = (std::filesystem::temp_directory_path() / "tamru-series-XXXXXX")
                .string();
    const int descriptor = mkstemp(path_.data());
    if (descriptor < 0) {
      throw SeriesFileError("cannot create a temporary file for NetCDF");
    }
    close(descriptor);
  }
  ~TemporaryFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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
  const TemporaryFile temporary;
  try {
    writeNetcdf(temporary.path(), series, steps, start);
  } catch (const netCDF::exceptions::NcException& error) {
    throw SeriesFileError(std::string("cannot write NetCDF: ") +
                          nc_strerror(error.errorCode()));
  }
  std::ifstream in(temporary.path(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tamru
