#include "formats/netcdf_variables.h"

#include <ncVar.h>

#include <limits>

namespace tamru {

void putDoubles(netCDF::NcGroup& group, const LabelledVariable& variable,
                const std::vector<netCDF::NcDim>& dimensions) {
  std::vector<netCDF::NcDim> over;
  for (std::size_t d : variable.dimensions) over.push_back(dimensions.at(d));
  netCDF::NcVar values = group.addVar(variable.name, netCDF::ncDouble, over);
  values.setFill(true, std::numeric_limits<double>::quiet_NaN());
  values.putAtt("long_name", variable.longName);
  values.putAtt("units", variable.units);
  if (!variable.values.empty()) values.putVar(variable.values.data());
}

}  // namespace tamru
