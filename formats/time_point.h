#pragma once
// A moment in time to the second, as the forcing's dates are kept: UTC,
// counted from 1970-01-01T00:00 as the system clock counts.

#include <chrono>

namespace tamru {

using Seconds = std::chrono::seconds;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Seconds>;

// The length of one step of the forcing.
constexpr Seconds stepLength{3600};

// How a time, or every time of a series, was written: without an offset
// (local: as it stands, its clock unknown), with "Z" or a zero offset
// (utc), or with an offset other than zero (offset). A series whose times
// have offsets is utc when all of them are zero.
enum class TimeZoning { local, utc, offset };

}  // namespace tamru
