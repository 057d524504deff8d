#pragma once
// The NetCDF plugin (see formats/plugin_library.h): the reading and writing
// behind readNetcdfForcing, seriesNetcdf, labelledNetcdf and groupedNetcdf,
// the only code that links the NetCDF libraries.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/dated_forcing.h"
#include "formats/forcing_file.h"
#include "formats/grouped_netcdf.h"
#include "formats/labelled_netcdf.h"
#include "formats/series_file.h"

namespace tamru {

// The time a CF units text ("hours since 2021-06-01 00:00:00") counts
// from, and the length of its unit. Throws ForcingFormatError.
struct CfTimeUnits {
  TimePoint reference;
  Seconds unit;
};
CfTimeUnits parseCfTimeUnits(const std::string& units);

namespace netcdf {

Forcing readForcing(const std::string& path, const ForcingColumns& columns);
std::string seriesFile(const std::vector<NamedSeries>& series,
                       std::size_t steps, std::optional<TimePoint> start);
std::string labelledFile(const LabelledTable& table);
std::string groupedFile(const GroupedTable& table);

struct Functions {
  Forcing (*readForcing)(const std::string& path,
                         const ForcingColumns& columns);
  std::string (*seriesFile)(const std::vector<NamedSeries>& series,
                            std::size_t steps, std::optional<TimePoint> start);
  std::string (*labelledFile)(const LabelledTable& table);
  std::string (*groupedFile)(const GroupedTable& table);
};

constexpr const char* pluginFile = "libtamru_netcdf.so";
constexpr const char* pluginEntry = "tamruNetcdfFunctions";

}  // namespace netcdf

}  // namespace tamru
