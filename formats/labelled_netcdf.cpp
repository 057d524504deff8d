#include "formats/labelled_netcdf.h"
#include "formats/netcdf_plugin.h"

#include <ncDim.h>
#include <ncFile.h>
#include <ncVar.h>

#include <limits>

#include "formats/netcdf_bytes.h"

namespace tamru {

namespace {

void writeTable(const std::string& path, const LabelledTable& table) {
  netCDF::NcFile file(path, netCDF::NcFile::replace, netCDF::NcFile::nc4);
  std::vector<netCDF::NcDim> dimensions;
  for (const LabelledDimension& dimension : table.dimensions) {
    dimensions.push_back(file.addDim(dimension.name, dimension.labels.size()));
    netCDF::NcVar labels =
        file.addVar(dimension.name, netCDF::ncString, dimensions.back());
    labels.putAtt("long_name", dimension.longName);
    std::vector<const char*> texts;
    for (const std::string& label : dimension.labels) {
      texts.push_back(label.c_str());
    }
    if (!texts.empty()) labels.putVar(texts.data());
  }
  const double fill = std::numeric_limits<double>::quiet_NaN();
  for (const LabelledVariable& variable : table.variables) {
    std::vector<netCDF::NcDim> over;
    for (std::size_t d : variable.dimensions) over.push_back(dimensions.at(d));
    netCDF::NcVar values = file.addVar(variable.name, netCDF::ncDouble, over);
    values.setFill(true, fill);
    values.putAtt("long_name", variable.longName);
    values.putAtt("units", variable.units);
    if (!variable.values.empty()) values.putVar(variable.values.data());
  }
  for (const auto& [name, text] : table.attributes) {
    file.putAtt(name, text);
  }
}

}  // namespace

std::string netcdf::labelledFile(const LabelledTable& table) {
  return netcdfBytes(
      [&table](const std::string& path) { writeTable(path, table); });
}

}  // namespace tamru
