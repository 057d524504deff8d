// The entry of the NetCDF plugin, the one name it exports.

#include "formats/netcdf_plugin.h"

extern "C" __attribute__((visibility("default"))) const void*
tamruNetcdfFunctions() {
  static const tamru::netcdf::Functions functions{
      tamru::netcdf::readForcing, tamru::netcdf::seriesFile,
      tamru::netcdf::labelledFile, tamru::netcdf::groupedFile};
  return &functions;
}
