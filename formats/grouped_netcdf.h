#pragma once
// NetCDF-4 with groups: each group its own dimensions, counted from 0 by
// an int64 coordinate variable of the same name, its variables (doubles
// over some of its dimensions, with units and long name, NaN marking a
// value that does not exist) and its attributes; the file's attributes
// beside them. The layout of a table of draws that tools for posterior
// samples read group by group.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "formats/labelled_netcdf.h"

namespace tamru {

struct CountedDimension {
  std::string name;
  std::size_t size = 0;
};

struct NetcdfGroup {
  std::string name;
  std::vector<CountedDimension> dimensions;
  std::vector<LabelledVariable> variables;  // dimensions: the group's
  std::vector<std::pair<std::string, std::string>> attributes;
};

struct GroupedTable {
  std::vector<NetcdfGroup> groups;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// The file's bytes; loads the NetCDF plugin. Throws NetcdfWriteError
// (formats/netcdf_bytes.h).
std::string groupedNetcdf(const GroupedTable& table);

}  // namespace tamru
