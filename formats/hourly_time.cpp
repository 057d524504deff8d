#include "formats/hourly_time.h"

#include <date/date.h>

#include <cstdio>

namespace tamru {

namespace {

// Reads `count` digits at text[at]; nothing unless all are digits.
std::optional<int> digits(std::string_view text, std::size_t at,
                          std::size_t count) {
  if (text.size() < at + count) {
    return std::nullopt;
  }
  int value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    if (text[k] < '0' || text[k] > '9') {
      return std::nullopt;
    }
    value = value * 10 + (text[k] - '0');
  }
  return value;
}

bool hasAt(std::string_view text, std::size_t at, char c) {
  return at < text.size() && text[at] == c;
}

// "YYYY-MM-DD" at the start of text, a real date of the civil calendar.
std::optional<date::sys_days> readDate(std::string_view text) {
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  if (!year || !month || !day || !hasAt(text, 4, '-') ||
      !hasAt(text, 7, '-')) {
    return std::nullopt;
  }
  const date::year_month_day ymd{date::year{*year},
                                 date::month{static_cast<unsigned>(*month)},
                                 date::day{static_cast<unsigned>(*day)}};
  if (!ymd.ok()) {
    return std::nullopt;
  }
  return date::sys_days(ymd);
}

// "Z", "+HH:MM", "+HHMM" or "+HH" (or with '-'): the offset from UTC;
// nothing for any other text. An empty zone is no offset.
std::optional<Seconds> readOffset(std::string_view zone) {
  if (zone.empty() || zone == "Z") {
    return Seconds{0};
  }
  if (zone[0] != '+' && zone[0] != '-') {
    return std::nullopt;
  }
  const auto hours = digits(zone, 1, 2);
  std::optional<int> minutes = 0;
  if (zone.size() == 6 && zone[3] == ':') {
    minutes = digits(zone, 4, 2);
  } else if (zone.size() == 5) {
    minutes = digits(zone, 3, 2);
  } else if (zone.size() != 3) {
    return std::nullopt;
  }
  if (!hours || !minutes || *hours > 23 || *minutes > 59) {
    return std::nullopt;
  }
  const Seconds offset{*hours * 3600 + *minutes * 60};
  return zone[0] == '-' ? -offset : offset;
}

TimeZoning zoningOf(std::string_view zone, Seconds offset) {
  if (zone.empty()) {
    return TimeZoning::local;
  }
  return offset == Seconds{0} ? TimeZoning::utc : TimeZoning::offset;
}

// The rest of a time after its date "YYYY-MM-DD", whose midnight is day.
std::optional<WrittenTime> readTimeOfDay(std::string_view text, TimePoint day) {
  if (!(hasAt(text, 10, 'T') || hasAt(text, 10, ' ')) ||
      !hasAt(text, 13, ':')) {
    return std::nullopt;
  }
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  std::optional<int> second = 0;
  std::size_t zoneAt = 16;
  if (hasAt(text, 16, ':')) {
    second = digits(text, 17, 2);
    zoneAt = 19;
  }
  const std::string_view zone = text.substr(std::min(zoneAt, text.size()));
  const auto offset = readOffset(zone);
  if (!hour || !minute || !second || !offset || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  return WrittenTime{
      day + Seconds{*hour * 3600 + *minute * 60 + *second} - *offset,
      zoningOf(zone, *offset), *offset};
}

}  // namespace

std::optional<WrittenTime> readWrittenTime(std::string_view text) {
  const auto day = readDate(text);
  if (!day) {
    return std::nullopt;
  }
  return readTimeOfDay(text, TimePoint(*day));
}

std::optional<WrittenTime> readStartTime(std::string_view text) {
  if (const auto midnight = parseDate(text)) {
    return WrittenTime{*midnight};
  }
  return readWrittenTime(text);
}

std::string unreadableStartTime(std::string_view text) {
  return "the start time \"" + std::string(text) +
         "\" is not an ISO 8601 time such as 2021-06-01T00:00, or a date "
         "alone for its midnight";
}

std::optional<TimePoint> parseTime(std::string_view text) {
  const auto written = readWrittenTime(text);
  return written ? std::optional<TimePoint>(written->time) : std::nullopt;
}

std::optional<WrittenTime> TimeReader::read(std::string_view text) {
  if (text.substr(0, 10) != date_) {
    const auto day = readDate(text);
    if (!day) {
      return std::nullopt;
    }
    date_ = std::string(text.substr(0, 10));
    day_ = TimePoint(*day);
  }
  return readTimeOfDay(text, day_);
}

std::optional<TimePoint> parseDate(std::string_view text) {
  const auto day = readDate(text);
  if (!day || text.size() != 10) {
    return std::nullopt;
  }
  return TimePoint(*day);
}

std::string formatTime(TimePoint time) {
  const bool wholeMinute = (time - date::floor<std::chrono::minutes>(time)) ==
                           Seconds{0};
  return date::format(wholeMinute ? "%Y-%m-%dT%H:%M" : "%Y-%m-%dT%H:%M:%S",
                      time);
}

std::string formatWrittenTime(const WrittenTime& time) {
  if (time.zoning == TimeZoning::local) {
    return formatTime(time.time);
  }
  if (time.zoning == TimeZoning::utc) {
    return formatTime(time.time) + "Z";
  }
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(
      time.offset < Seconds{0} ? -time.offset : time.offset);
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d",
                time.offset < Seconds{0} ? '-' : '+',
                static_cast<int>(minutes.count() / 60),
                static_cast<int>(minutes.count() % 60));
  return formatTime(time.time + time.offset) + zone;
}

std::optional<Seconds> readUtcOffset(std::string_view text) {
  return text.empty() ? std::nullopt : readOffset(text);
}

ClockReading readClock(TimePoint time, Seconds offset) {
  const TimePoint clock = time + offset;
  const date::sys_days day = date::floor<date::days>(clock);
  const date::year_month_day ymd(day);
  const date::sys_days newYear(ymd.year() / date::January / 1);
  return {static_cast<int>((day - newYear).count()) + 1,
          static_cast<double>((clock - day).count()) / 3600.0};
}

TimePoint timeOfStep(TimePoint start, std::size_t step) {
  return start + stepLength * static_cast<Seconds::rep>(step - 1);
}

double dayOfYear(TimePoint time) {
  const date::sys_days day = date::floor<date::days>(time);
  const date::sys_days newYear{date::year_month_day{day}.year() /
                               date::January / 1};
  constexpr double secondsPerDay = 86400;
  return static_cast<double>((time - newYear).count()) / secondsPerDay;
}

}  // namespace tamru
