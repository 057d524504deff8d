#pragma once
// Inside the NetCDF plugin: a variable of doubles put in a group (or the
// file) the way every table this program writes puts it.

#include <ncDim.h>
#include <ncGroup.h>

#include <vector>

#include "formats/labelled_netcdf.h"

namespace tamru {

// The variable over the group's dimensions at its positions, NaN its fill
// value, with its long name and units.
void putDoubles(netCDF::NcGroup& group, const LabelledVariable& variable,
                const std::vector<netCDF::NcDim>& dimensions);

}  // namespace tamru
