#include "formats/grouped_netcdf.h"
#include "formats/netcdf_plugin.h"

#include <ncDim.h>
#include <ncFile.h>
#include <ncGroup.h>
#include <ncVar.h>

#include <cstdint>
#include <numeric>

#include "formats/netcdf_bytes.h"
#include "formats/netcdf_variables.h"

namespace tamru {

namespace {

void putAttributes(
    netCDF::NcGroup& group,
    const std::vector<std::pair<std::string, std::string>>& attributes) {
  for (const auto& [name, text] : attributes) group.putAtt(name, text);
}

// The dimension and its coordinate 0, 1, ..., size - 1.
netCDF::NcDim putCountedDimension(netCDF::NcGroup& group,
                                  const CountedDimension& dimension) {
  netCDF::NcDim added = group.addDim(dimension.name, dimension.size);
  netCDF::NcVar coordinate =
      group.addVar(dimension.name, netCDF::ncInt64, added);
  std::vector<std::int64_t> counts(dimension.size);
  std::iota(counts.begin(), counts.end(), std::int64_t{0});
  if (!counts.empty()) coordinate.putVar(counts.data());
  return added;
}

void writeGroups(const std::string& path, const GroupedTable& table) {
  netCDF::NcFile file(path, netCDF::NcFile::replace, netCDF::NcFile::nc4);
  for (const NetcdfGroup& group : table.groups) {
    netCDF::NcGroup added = file.addGroup(group.name);
    std::vector<netCDF::NcDim> dimensions;
    for (const CountedDimension& dimension : group.dimensions) {
      dimensions.push_back(putCountedDimension(added, dimension));
    }
    for (const LabelledVariable& variable : group.variables) {
      putDoubles(added, variable, dimensions);
    }
    putAttributes(added, group.attributes);
  }
  putAttributes(file, table.attributes);
}

}  // namespace

std::string netcdf::groupedFile(const GroupedTable& table) {
  return netcdfBytes(
      [&table](const std::string& path) { writeGroups(path, table); });
}

}  // namespace tamru
