#pragma once
// A moment in time to the second, as the forcing's dates are kept: UTC,
// counted from 1970-01-01T00:00 as the system clock counts.

#include <chrono>

namespace tamru {

using Seconds = std::chrono::seconds;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Seconds>;

// The length of one step of the forcing.
constexpr Seconds stepLength{3600};

}  // namespace tamru
