#pragma once
// Forcing as NetCDF: a CF time coordinate ("hours since 2021-06-01 00:00")
// and one-dimensional variables of precipitation (mm), pan evaporation (mm)
// and observed discharge (m³/s) along it, and optionally air temperature
// (°C). An observation equal to the variable's _FillValue or missing_value
// (or the default fill when neither is given), NaN or negative is missing;
// a temperature so marked, or NaN, is NaN.
//
// The times must be real dates: the calendars standard and gregorian (from
// 1582-10-15, where they agree with the proleptic Gregorian calendar) and
// proleptic_gregorian are read; a model calendar (noleap, 360_day, ...) has
// no hourly series of real dates and is refused.

#include <string>

#include "formats/dated_forcing.h"
#include "formats/forcing_file.h"

namespace tamru {

// Throws ForcingFormatError naming the file, the variable and the index;
// loads the NetCDF plugin on its first call (formats/netcdf_plugin.h).
Forcing readNetcdfForcing(const std::string& path,
                          const ForcingColumns& columns);

}  // namespace tamru
