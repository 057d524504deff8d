#include "formats/cf_missing_values.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tamru {

namespace {

// The bits of a signed integer type, 0 for any other.
int signedBits(int type) {
  switch (type) {
    case NC_BYTE:
      return 8;
    case NC_SHORT:
      return 16;
    case NC_INT:
      return 32;
    case NC_INT64:
      return 64;
    default:
      return 0;
  }
}

// The default fill of a type as read, or nothing: bytes have none, since
// all 256 values of a byte may be data.
std::optional<double> defaultFill(int type, bool readUnsigned) {
  switch (type) {
    case NC_SHORT:
      return readUnsigned ? NC_FILL_USHORT : NC_FILL_SHORT;
    case NC_INT:
      return readUnsigned ? static_cast<double>(NC_FILL_UINT) : NC_FILL_INT;
    case NC_INT64:
      return readUnsigned ? static_cast<double>(NC_FILL_UINT64)
                          : static_cast<double>(NC_FILL_INT64);
    case NC_USHORT:
      return NC_FILL_USHORT;
    case NC_UINT:
      return static_cast<double>(NC_FILL_UINT);
    case NC_UINT64:
      return static_cast<double>(NC_FILL_UINT64);
    case NC_FLOAT:
      return static_cast<double>(NC_FILL_FLOAT);
    case NC_DOUBLE:
      return NC_FILL_DOUBLE;
    default:
      return std::nullopt;
  }
}

std::string textAttribute(const netCDF::NcVar& variable, const char* name) {
  const auto attributes = variable.getAtts();
  const auto found = attributes.find(name);
  if (found == attributes.end() || found->second.getType().getId() != NC_CHAR) {
    return {};
  }
  std::string value;
  found->second.getValues(value);
  value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
  return value;
}

}  // namespace

CfMissingValues::CfMissingValues(const netCDF::NcVar& variable) {
  const int type = variable.getType().getId();
  const bool readUnsigned =
      signedBits(type) != 0 && textAttribute(variable, "_Unsigned") == "true";
  if (readUnsigned) {
    wrap_ = std::ldexp(1.0, signedBits(type));
  }
  fills_ = attribute(variable, "_FillValue");
  if (fills_.empty()) {
    if (const auto fill = defaultFill(type, readUnsigned)) {
      fills_.push_back(*fill);
    }
  }
  for (double value : attribute(variable, "missing_value")) {
    fills_.push_back(value);
  }
  const std::vector<double> range = attribute(variable, "valid_range");
  const std::vector<double> lowest = attribute(variable, "valid_min");
  const std::vector<double> highest = attribute(variable, "valid_max");
  if (range.size() == 2) {
    lowest_ = range[0];
    highest_ = range[1];
  } else {
    if (!lowest.empty()) {
      lowest_ = lowest[0];
    }
    if (!highest.empty()) {
      highest_ = highest[0];
    }
  }
}

// A numeric attribute's values, read as unsigned with the variable.
std::vector<double> CfMissingValues::attribute(const netCDF::NcVar& variable,
                                               const char* name) const {
  const auto attributes = variable.getAtts();
  const auto found = attributes.find(name);
  if (found == attributes.end() || found->second.getType().getId() == NC_CHAR ||
      found->second.getType().getId() == NC_STRING) {
    return {};
  }
  std::vector<double> values(found->second.getAttLength());
  found->second.getValues(values.data());
  for (double& value : values) {
    value = unsignedValue(value);
  }
  return values;
}

double CfMissingValues::unsignedValue(double stored) const {
  return wrap_ != 0 && stored < 0 ? stored + wrap_ : stored;
}

double CfMissingValues::valueOf(double stored) const {
  const double value = unsignedValue(stored);
  const bool missing =
      std::find(fills_.begin(), fills_.end(), value) != fills_.end() ||
      (lowest_ && value < *lowest_) || (highest_ && value > *highest_);
  return missing ? std::numeric_limits<double>::quiet_NaN() : value;
}

}  // namespace tamru
