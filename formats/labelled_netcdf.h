#pragma once
// A table of numbers over labelled dimensions as NetCDF-4: each dimension
// a coordinate variable of its labels (strings), each variable doubles
// over some of the dimensions with its units and long name, NaN marking a
// value that does not exist (_FillValue NaN), and global attributes.
// Values are stored as they are: the same doubles read back.

#include <string>
#include <utility>
#include <vector>

namespace tamru {

struct LabelledDimension {
  std::string name;
  std::string longName;
  std::vector<std::string> labels;
};

struct LabelledVariable {
  std::string name;
  std::string longName;
  std::string units;  // UDUNITS-2
  std::vector<std::size_t> dimensions;  // positions among the table's
  std::vector<double> values;  // row-major over its dimensions
};

struct LabelledTable {
  std::vector<LabelledDimension> dimensions;
  std::vector<LabelledVariable> variables;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// The file's bytes. Throws NetcdfWriteError (formats/netcdf_bytes.h).
std::string labelledNetcdf(const LabelledTable& table);

}  // namespace tamru
