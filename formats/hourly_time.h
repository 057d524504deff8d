#pragma once
// ISO 8601 times as gauge exports and users write them, and as the
// programs print them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/time_point.h"

namespace tamru {

// "2021-06-01T00:00" or "2021-06-01 00:00", optional seconds ":SS", and an
// optional "Z" or offset ("+01:00", "+0100", "-05"). A time without zone or
// offset is taken as it stands (as if UTC). Nothing when the text is not
// such a time or names no real date.
std::optional<TimePoint> parseTime(std::string_view text);

// A time as written: the moment (UTC), whether it carried an offset, and
// the offset written (zero without one).
struct WrittenTime {
  TimePoint time;
  TimeZoning zoning = TimeZoning::local;
  Seconds offset{0};
};
std::optional<WrittenTime> readWrittenTime(std::string_view text);

// The first step's time of a series, as every door takes it: a time as
// readWrittenTime reads it, or a date alone for its midnight.
std::optional<WrittenTime> readStartTime(std::string_view text);

// Why text cannot be a start time.
std::string unreadableStartTime(std::string_view text);

// readWrittenTime for the times of a series one after another: a day's 24
// times share their date, which is then read once.
class TimeReader {
 public:
  std::optional<WrittenTime> read(std::string_view text);

 private:
  std::string date_;  // the last date read, "2021-06-01"
  TimePoint day_{};   // its midnight
};

// A date alone, "2021-06-01": its midnight.
std::optional<TimePoint> parseDate(std::string_view text);

// "2021-06-01T00:00", with ":SS" only when the seconds are not zero.
std::string formatTime(TimePoint time);

// formatTime of the time in its own offset, followed by the offset ("Z",
// "+01:00") unless it is local: how a time of a series with that zoning
// is written again.
std::string formatWrittenTime(const WrittenTime& time);

// An offset from UTC as a time carries it: "Z", "+HH:MM", "+HHMM" or "+HH"
// (or with '-'); nothing for any other text, the empty one included.
std::optional<Seconds> readUtcOffset(std::string_view text);

// A moment as a clock `offset` ahead of UTC shows it: the day of its year
// (1 on 1 January) and the hours since that day's midnight (0 to below 24,
// 12.5 at 12:30).
struct ClockReading {
  int dayOfYear = 1;
  double hours = 0;
};
ClockReading readClock(TimePoint time, Seconds offset);

// The time of step `step` (counted from 1) of a series starting at start.
TimePoint timeOfStep(TimePoint start, std::size_t step);

// Days since the start of time's year (UTC): 0 at 1 January 00:00, 31.5 at
// 1 February 12:00.
double dayOfYear(TimePoint time);

}  // namespace tamru
