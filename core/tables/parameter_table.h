#pragma once
// The model's parameters as people meet them: for each, in the order of the
// parameter file, its name, its unit, the bounds a
// calibration searches by default and the values the model's formulas can
// take. The snow routine's parameters follow the model's; a run without
// snow reads the first parameterCount rows only. Every door (tamru-fit, the Python package) derives its names,
// labels, defaults and checks from this one table.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

// Every row: the model's, then the snow routine's.
constexpr std::size_t tableParameterCount = parameterCount + snowParameterCount;
using ParameterTable = std::array<ParameterRow, tableParameterCount>;

const ParameterTable& parameterTable();

// The rows a run reads: the model's, and the snow routine's with snow.
constexpr std::size_t parametersOfRun(bool snow) {
  return snow ? tableParameterCount : parameterCount;
}

// The values of a run's parameters in the order of the file: the model's,
// then with snow (not null) the snow routine's.
std::vector<double> valuesOfRun(const Parameters& model,
                                const SnowParameters* snow);

// The index of the parameter with that file name; nothing for another text.
std::optional<std::size_t> parameterIndex(const std::string& fileName);

}  // namespace fit
}  // namespace tamru
