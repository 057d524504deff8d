#include "core/scores/time_periods.h"

#include <cstdint>

#include "formats/hourly_time.h"

namespace tamru {
namespace fit {

namespace {

constexpr std::int64_t hoursPerDay = 24;
constexpr std::int64_t hoursPerWeek = 7 * hoursPerDay;

// A step count of at most 18 digits; nothing for anything else.
std::optional<std::size_t> readCount(const std::string& text) {
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(text));
}

// One end of an interval: the first moment it covers, and the first it no
// longer covers.
struct Moment {
  TimePoint from;
  TimePoint until;
};

// A period's time must be written as the series' times are, or its moment
// is a guess: with an offset on times without one (whose clock is
// unknown), or without one on times of offsets other than UTC.
void refuseUnclearZone(const std::string& text, TimeZoning written,
                       TimeZoning series) {
  if (series == TimeZoning::local && written != TimeZoning::local) {
    throw PeriodError("the period's time " + text +
                      " has an offset, but the forcing's times have none: "
                      "write it without one, as the forcing's times are "
                      "written");
  }
  if (series == TimeZoning::offset && written == TimeZoning::local) {
    throw PeriodError("the period's " + text +
                      " has no offset, but the forcing's times have "
                      "offsets other than UTC: write a time with its offset, "
                      "e.g. 2022-01-01T00:00+01:00");
  }
}

// A date covers its day; a time the steps from it up to the next step,
// which is one step on the hour and none between steps: an end between
// steps never reaches past what is written.
Moment readMoment(const std::string& text, TimeZoning series) {
  if (const auto day = parseDate(text)) {
    refuseUnclearZone(text, TimeZoning::local, series);
    return {*day, *day + hoursPerDay * stepLength};
  }
  if (const auto time = readWrittenTime(text)) {
    refuseUnclearZone(text, time->zoning, series);
    return {time->time, time->time + Seconds{1}};
  }
  throw PeriodError("\"" + text +
                    "\" is neither a date (2021-06-01) nor a time "
                    "(2021-06-01T06:00)");
}

// Steps whose time comes before `moment` on a series beginning at start.
std::int64_t stepsBefore(TimePoint moment, TimePoint start) {
  const std::int64_t seconds = (moment - start).count();
  const std::int64_t hour = stepLength.count();
  return seconds <= 0 ? -((-seconds) / hour) : (seconds + hour - 1) / hour;
}

std::string seriesTimes(std::size_t steps, TimePoint start) {
  return "the series runs from " + formatTime(start) + " to " +
         formatTime(timeOfStep(start, steps));
}

StepRange readDateRange(const std::string& head, const std::string& tail,
                        std::size_t steps, TimePoint start, TimeZoning zoning) {
  StepRange range;
  if (!head.empty()) {
    const Moment first = readMoment(head, zoning);
    const std::int64_t before = stepsBefore(first.from, start);
    if (first.from < start || before >= static_cast<std::int64_t>(steps)) {
      throw PeriodError("the period begins at " + formatTime(first.from) +
                        ", outside the series: " + seriesTimes(steps, start));
    }
    range.first = static_cast<std::size_t>(before) + 1;
  }
  if (!tail.empty()) {
    const Moment last = readMoment(tail, zoning);
    const std::int64_t covered = stepsBefore(last.until, start);
    if (covered < 1 || covered > static_cast<std::int64_t>(steps)) {
      throw PeriodError("the period ends at " + tail +
                        ", outside the series: " + seriesTimes(steps, start));
    }
    range.last = static_cast<std::size_t>(covered);
  }
  if (range.first && range.last && *range.first > *range.last) {
    throw PeriodError("the period " + head + "/" + tail +
                      " covers no step of the series");
  }
  return range;
}

[[noreturn]] void refuseRange(const std::string& text,
                              const std::string& name) {
  const bool dated = text.find_first_of("/-T") != std::string::npos;
  throw PeriodError(name + " needs " +
                    (dated ? "FIRST/LAST in ISO 8601 dates or times "
                             "(2021-01-01/2021-12-31)"
                           : "FIRST:LAST") +
                    ", not \"" + text + "\"");
}

StepRange readStepNumbers(const std::string& head, const std::string& tail,
                          const std::string& text, const std::string& name) {
  StepRange range;
  for (const auto& [part, value] :
       {std::pair{&head, &range.first}, std::pair{&tail, &range.last}}) {
    if (!part->empty()) {
      *value = readCount(*part);
      if (!*value) {
        refuseRange(text, name);
      }
    }
  }
  return range;
}

// Reads "<number><designator>" parts of a duration, e.g. "1Y2D", into
// hours; `sizes` gives each designator's hours.
std::optional<std::int64_t> durationHours(
    const std::string& text,
    std::initializer_list<std::pair<char, std::int64_t>> sizes) {
  std::int64_t hours = 0;
  std::size_t at = 0;
  auto size = sizes.begin();
  while (at < text.size()) {
    const std::size_t end = text.find_first_not_of("0123456789", at);
    if (end == at || end == std::string::npos || end - at > 9) {
      return std::nullopt;
    }
    while (size != sizes.end() && size->first != text[end]) {
      ++size;  // designators come in their order, each at most once
    }
    if (size == sizes.end()) {
      return std::nullopt;
    }
    hours += std::stoll(text.substr(at, end - at)) * size->second;
    ++size;
    at = end + 1;
  }
  return hours;
}

}  // namespace

StepRange readStepRange(const std::string& text, std::size_t steps,
                        std::optional<TimePoint> start, bool bothNeeded,
                        const std::string& name, TimeZoning zoning) {
  if (text.empty()) {
    return {};
  }
  const std::size_t slash = text.find('/');
  const std::size_t split = slash != std::string::npos ? slash : text.find(':');
  if (split == std::string::npos ||
      (slash == std::string::npos && text.find('-') != std::string::npos)) {
    refuseRange(text, name);
  }
  const std::string head = text.substr(0, split);
  const std::string tail = text.substr(split + 1);
  if (bothNeeded && (head.empty() || tail.empty())) {
    throw PeriodError(name + " needs both ends, not \"" + text + "\"");
  }
  if (slash == std::string::npos) {
    return readStepNumbers(head, tail, text, name);
  }
  if (!start) {
    throw PeriodError("the period " + text +
                      " is given in dates, but the forcing has none (data.txt "
                      "takes a start time)");
  }
  return readDateRange(head, tail, steps, *start, zoning);
}

std::optional<std::size_t> readWarmup(const std::string& text,
                                      const std::string& name) {
  if (text.empty()) {
    return std::nullopt;
  }
  if (const auto count = readCount(text)) {
    return count;
  }
  std::optional<std::int64_t> hours;
  if (text.size() > 1 && text[0] == 'P') {
    const std::size_t t = text.find('T');
    const std::string dates = text.substr(1, t == std::string::npos ? t : t - 1);
    const std::string time =
        t == std::string::npos ? std::string() : text.substr(t + 1);
    const auto dateHours = durationHours(
        dates, {{'Y', static_cast<std::int64_t>(hoursPerYear)},
                {'W', hoursPerWeek},
                {'D', hoursPerDay}});
    const auto timeHours = durationHours(time, {{'H', 1}});
    if (dateHours && timeHours && (t == std::string::npos || !time.empty())) {
      hours = *dateHours + *timeHours;
    }
  }
  if (!hours) {
    throw PeriodError(name + " needs a number of steps or an ISO 8601 "
                      "duration in years, weeks, days and hours (P1Y = 365 "
                      "days, P365D, PT12H), not \"" +
                      text + "\"");
  }
  return static_cast<std::size_t>(*hours);
}

Period periodFromText(const std::string& warmup, const std::string& range,
                      std::size_t steps, std::optional<TimePoint> start,
                      const PeriodNames& names, TimeZoning zoning) {
  const StepRange chosen =
      readStepRange(range, steps, start, false, names.range, zoning);
  return choosePeriod(steps, readWarmup(warmup, names.warmup), chosen.first,
                      chosen.last);
}

const char* const periodForms =
    "FIRST:LAST in steps counted from 1, both included (either may be left "
    "out), or on a dated forcing an ISO 8601 interval such as "
    "2022-01-01/2022-12-31 (a date alone is its whole day)";
const char* const warmupForms =
    "a number of steps or an ISO 8601 duration such as P30D or P1Y (365 "
    "days)";
const char* const defaultWarmupText =
    "8760 steps (a year of hours), or half the series when it is shorter "
    "than two years";

std::string describeTimes(const Period& period,
                          std::optional<TimePoint> start) {
  if (!start) {
    return {};
  }
  return formatTime(timeOfStep(*start, period.first + 1)) + " to " +
         formatTime(timeOfStep(*start, period.last + 1));
}

}  // namespace fit
}  // namespace tamru
