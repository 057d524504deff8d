#pragma once
// Parameters that a calibration left at the edge of their range. A best
// value at a bound usually means the optimum lies beyond it (or that the
// parameter compensates for something the model lacks): every report of a
// calibration names them.

#include <cstddef>
#include <vector>

#include "core/searches/bounds.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

// Within this share of its range's width from a bound, a value is at it.
constexpr double boundMargin = 0.01;

enum class BoundSide { lower, upper };

struct ParameterAtBound {
  std::size_t index;  // in the order of the parameter file
  const char* name;
  double value;
  BoundSide side;
  double bound;  // the value of that bound
};

// "lower" or "upper".
const char* describe(BoundSide side);

// The searched parameters (not fixed ones) of parameters within
// boundMargin of the width of their range from a bound, or beyond it, in
// the order of the parameter file.
std::vector<ParameterAtBound> parametersAtBounds(
    const Bounds& bounds, const Parameters& parameters,
    const SnowParameters* snow = nullptr);

}  // namespace fit
}  // namespace tamru
