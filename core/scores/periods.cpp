#include "core/scores/periods.h"

#include <algorithm>
#include <string>

namespace tamru {
namespace fit {

std::size_t defaultWarmup(std::size_t steps) {
  return std::min(hoursPerYear, steps / 2);
}

Period choosePeriod(std::size_t steps, std::optional<std::size_t> warmup,
                    std::optional<std::size_t> firstStep,
                    std::optional<std::size_t> lastStep) {
  const std::string count = std::to_string(steps);
  if (steps == 0) {
    throw PeriodError("the forcing has no step to score");
  }
  if (warmup && firstStep) {
    throw PeriodError(
        "give a warm-up or the period's first step, not both: the warm-up is "
        "every step before the first");
  }
  const std::size_t last = lastStep.value_or(steps);
  if (last < 1 || last > steps) {
    throw PeriodError("the last step " + std::to_string(last) +
                      " is outside the series of " + count + " steps");
  }
  const std::string beforeLast =
      " leaves nothing to score before the last step " + std::to_string(last);
  if (!firstStep) {
    // Compared before adding 1, which a warm-up of SIZE_MAX would wrap.
    const std::size_t warmupSteps = warmup.value_or(defaultWarmup(steps));
    if (warmupSteps >= last) {
      throw PeriodError("a warm-up of " + std::to_string(warmupSteps) +
                        " steps" + beforeLast);
    }
    return {warmupSteps, last - 1};
  }
  const std::size_t first = *firstStep;
  if (first < 1 || first > steps) {
    throw PeriodError("the first step " + std::to_string(first) +
                      " is outside the series of " + count + " steps");
  }
  if (first > last) {
    throw PeriodError("the first step " + std::to_string(first) + beforeLast);
  }
  return {first - 1, last - 1};
}

}  // namespace fit
}  // namespace tamru
