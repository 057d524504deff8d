#pragma once
// Periods and warm-ups as people write them: step numbers counted from 1,
// or ISO 8601 dates and durations on a dated series.

#include <optional>
#include <string>

#include "formats/time_point.h"
#include "core/scores/periods.h"

namespace tamru {
namespace fit {

// A period's first and last step, counted from 1, either left open.
struct StepRange {
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
};

// "FIRST:LAST" in steps, or an ISO 8601 interval "2021-01-01/2021-12-31"
// on a series of `steps` hours that begins at start. A date alone covers
// its whole day, a time ("2021-06-01T06:00") the step at it (a time between
// steps: none beyond it); the period is every step whose time lies in the
// interval. Either side may be left out unless bothNeeded; an empty text is
// an open range. A time is written as the series' times are (zoning): with
// an offset on times with offsets (a time without one then being UTC on
// times that are all UTC), without one on times without. Throws
// PeriodError; a text that is neither form is named by `name` ("--period",
// "period").
StepRange readStepRange(const std::string& text, std::size_t steps,
                        std::optional<TimePoint> start, bool bothNeeded,
                        const std::string& name,
                        TimeZoning zoning = TimeZoning::local);

// A warm-up of a number of steps, or an ISO 8601 duration of years, weeks,
// days and hours ("P1Y", "P365D", "P2W", "PT12H", "P1DT6H"). A year is 365
// days (8760 hours), the default warm-up's year: a warm-up is a length,
// not a calendar span, and means the same with or without dates. Months
// have no fixed length and are refused. Empty: none given. Throws
// PeriodError naming the text by `name`.
std::optional<std::size_t> readWarmup(const std::string& text,
                                      const std::string& name);

// How a period and a warm-up are written, and the default warm-up, for the
// help of every door that takes them.
extern const char* const periodForms;
extern const char* const warmupForms;
extern const char* const defaultWarmupText;

// The names of a period's texts in messages.
struct PeriodNames {
  std::string warmup;
  std::string range;
};

// The 0-based period a warm-up text and a range text choose (see
// choosePeriod for the rules).
Period periodFromText(const std::string& warmup, const std::string& range,
                      std::size_t steps, std::optional<TimePoint> start,
                      const PeriodNames& names,
                      TimeZoning zoning = TimeZoning::local);

// A period's times, "2022-01-01T00:00 to 2022-12-31T23:00"; empty without
// a start.
std::string describeTimes(const Period& period,
                          std::optional<TimePoint> start);

}  // namespace fit
}  // namespace tamru
