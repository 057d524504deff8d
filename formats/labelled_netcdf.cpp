#include "formats/labelled_netcdf.h"
#include "formats/netcdf_plugin.h"

#include <ncDim.h>
#include <ncFile.h>
#include <ncVar.h>

#include "formats/netcdf_bytes.h"
#include "formats/netcdf_variables.h"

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
  for (const LabelledVariable& variable : table.variables) {
    putDoubles(file, variable, dimensions);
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
