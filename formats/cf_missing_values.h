#pragma once
// Which values of a NetCDF variable stand for no value, by the CF rules: the
// _FillValue (else the default fill of the variable's type, bytes apart,
// whose every value may be data), any of missing_value, and whatever lies
// outside valid_range or valid_min/valid_max. An integer variable with
// _Unsigned = "true" holds unsigned numbers, and so do these attributes.

#include <ncVar.h>

#include <optional>
#include <vector>

namespace tamru {

class CfMissingValues {
 public:
  explicit CfMissingValues(const netCDF::NcVar& variable);

  // The value that a stored value (as netCDF reads it into a double)
  // stands for: the unsigned number when the variable is unsigned, NaN
  // when it is no value.
  double valueOf(double stored) const;

 private:
  std::vector<double> attribute(const netCDF::NcVar& variable,
                                const char* name) const;
  double unsignedValue(double stored) const;

  double wrap_ = 0;  // 2^bits for an integer read as unsigned, else 0
  std::vector<double> fills_;
  std::optional<double> lowest_;
  std::optional<double> highest_;
};

}  // namespace tamru
