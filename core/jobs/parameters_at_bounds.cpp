#include "core/jobs/parameters_at_bounds.h"

#include "core/tables/parameter_table.h"

namespace tamru {
namespace fit {

const char* describe(BoundSide side) {
  return side == BoundSide::lower ? "lower" : "upper";
}

std::vector<ParameterAtBound> parametersAtBounds(
    const Bounds& bounds, const Parameters& parameters,
    const SnowParameters* snow) {
  std::vector<ParameterAtBound> list;
  const std::vector<double> values = valuesOfRun(parameters, snow);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const Range& range = bounds[k];
    if (range.fixed()) continue;
    const double margin = boundMargin * (range.upper - range.lower);
    const double value = values[k];
    if (value - range.lower <= margin) {
      list.push_back(
          {k, parameterTable()[k].fileName, value, BoundSide::lower, range.lower});
    } else if (range.upper - value <= margin) {
      list.push_back(
          {k, parameterTable()[k].fileName, value, BoundSide::upper, range.upper});
    }
  }
  return list;
}

}  // namespace fit
}  // namespace tamru
