// The program's side of the NetCDF plugin: readNetcdfForcing,
// seriesNetcdf, labelledNetcdf and groupedNetcdf load it on their first
// call.

#include "formats/netcdf_plugin.h"

#include "formats/netcdf_bytes.h"
#include "formats/netcdf_forcing.h"
#include "formats/plugin_library.h"

namespace tamru {

namespace {

const netcdf::Functions& netcdfFunctions(const std::string& neededFor) {
  static const netcdf::Functions& functions =
      *static_cast<const netcdf::Functions*>(
          pluginTable(netcdf::pluginFile, netcdf::pluginEntry, neededFor));
  return functions;
}

// The plugin's functions for writing; NetcdfWriteError when it is missing.
const netcdf::Functions& writingFunctions() {
  try {
    return netcdfFunctions("writing NetCDF");
  } catch (const PluginMissing& missing) {
    throw NetcdfWriteError(missing.what());
  }
}

}  // namespace

Forcing readNetcdfForcing(const std::string& path,
                          const ForcingColumns& columns) {
  const netcdf::Functions* functions = nullptr;
  try {
    functions = &netcdfFunctions("reading NetCDF");
  } catch (const PluginMissing& missing) {
    throw ForcingFormatError(path, missing.what());
  }
  return functions->readForcing(path, columns);
}

std::string seriesNetcdf(const std::vector<NamedSeries>& series,
                         std::size_t steps, std::optional<TimePoint> start) {
  const netcdf::Functions* functions = nullptr;
  try {
    functions = &netcdfFunctions("writing NetCDF");
  } catch (const PluginMissing& missing) {
    throw SeriesFileError(missing.what());
  }
  return functions->seriesFile(series, steps, start);
}

std::string labelledNetcdf(const LabelledTable& table) {
  return writingFunctions().labelledFile(table);
}

std::string groupedNetcdf(const GroupedTable& table) {
  return writingFunctions().groupedFile(table);
}

}  // namespace tamru
