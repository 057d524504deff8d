#pragma once
// The model's parameters as people meet them: for each, in the order of the
// parameter file, its name, its unit, the bounds a
// calibration searches by default and the values the model's formulas can
// take. Every door (tamru-fit, the Python package) derives its names,
// labels, defaults and checks from this one table.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "model/model_state.h"

namespace tamru {
namespace fit {

struct Range {
  double lower;
  double upper;
  bool fixed() const { return lower == upper; }
};

// An interval of the real line, each end open or closed; an infinite end
// is open.
struct Domain {
  double lower;
  double upper;
  bool lowerIncluded;
  bool upperIncluded;
  bool contains(double value) const;
  // "[0, 1)", "(0, inf)".
  std::string text() const;
};

struct ParameterRow {
  // The one spelling of files, reports and outputs; Python's attributes
  // derive snake_case from it ("freeWaterCapacity": free_water_capacity).
  const char* fileName;
  const char* unit;  // UDUNITS-2: "1" for a ratio, "mm", "h-1"
  Range defaultBounds;
  Domain domain;
  const char* description;
};

using ParameterTable = std::array<ParameterRow, parameterCount>;

const ParameterTable& parameterTable();

// The index of the parameter with that file name; nothing for another text.
std::optional<std::size_t> parameterIndex(const std::string& fileName);

}  // namespace fit
}  // namespace tamru
