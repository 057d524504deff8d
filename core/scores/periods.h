#pragma once
// Which steps a score covers. The model always starts at the first step;
// the steps before the scored period are its warm-up, which lets the
// storages forget their start values.

#include <cstddef>
#include <optional>
#include <stdexcept>

#include "core/scores/scores.h"

namespace tamru {
namespace fit {

constexpr std::size_t hoursPerYear = 8760;

// A year of hourly steps, or half the series when it is shorter than two
// years, so that at least half of any series is scored.
std::size_t defaultWarmup(std::size_t steps);

class PeriodError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The scored period of a series of `steps` steps, from what the user gave:
// a warm-up length, or the first scored step; and the last scored step.
// Steps are counted from 1 here, as users count them; the result is
// 0-based. Without either the warm-up is the default one; both at once,
// a first step or last step outside the series, first after last, or a
// warm-up that leaves nothing to score, are errors.
Period choosePeriod(std::size_t steps, std::optional<std::size_t> warmup,
                    std::optional<std::size_t> firstStep,
                    std::optional<std::size_t> lastStep);

}  // namespace fit
}  // namespace tamru
