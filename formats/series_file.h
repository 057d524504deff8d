#pragma once
// Series of one value a step written as a table: CSV with the units in the
// header, or NetCDF with units attributes. Each row or record is dated
// when the series has a start (ISO 8601 in CSV, a CF time coordinate in
// NetCDF), numbered from 1 otherwise. Values are written exactly: the
// shortest text that reads back to the same double.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/time_point.h"

namespace tamru {

struct NamedSeries {
  std::string name;         // column or variable name
  std::string unit;         // as CF and people write it, e.g. "m3 s-1"
  std::string description;  // NetCDF long_name
  const double* values;
};

// The CSV text: "time,discharge (m3 s-1),..." then one row a step.
std::string seriesCsv(const std::vector<NamedSeries>& series,
                      std::size_t steps, std::optional<TimePoint> start);

class SeriesFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The NetCDF file's bytes, written through a temporary file, so that the
// caller can put them in place as it puts any output. Throws
// SeriesFileError. Loads the NetCDF plugin on its first call
// (formats/netcdf_plugin.h).
std::string seriesNetcdf(const std::vector<NamedSeries>& series,
                         std::size_t steps, std::optional<TimePoint> start);

}  // namespace tamru
