/*
 * Turns the texts a user gives for a period, a warm-up, a validation period and windows into step
 * numbers on an hourly series, and throws a PeriodError saying why when a text is refused.
 * splitRange cuts a range into two ends. These are read as 1-based step numbers, or, on a series
 * with a start time, readDateRange turns ISO 8601 dates and times into the steps they cover.
 * readIsoDuration reads durations, and only windows accept their calendar months. checkPeriodTexts
 * checks only the forms of the texts, while the *FromText functions also bound them by a series'
 * length and start and pass the steps on to choosePeriod.
 */
#include "core/scores/time_periods.h"

#include <date/date.h>

#include <algorithm>
#include <cstdint>

#include "formats/hourly_time.h"

namespace tamru {
namespace fit {

namespace {

constexpr std::int64_t hoursPerDay = 24;
constexpr std::int64_t hoursPerWeek = 7 * hoursPerDay;

// A step count of at most 18 digits; nothing for anything else.
std::optional<std::size_t> readCount(const std::string& text) {
  // Eighteen digits keep the value below 10^18, so stoull cannot overflow; an empty text, a sign
  // or any other character gives nothing.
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
  // On a utc series neither check fires, so times with and without an offset are both read.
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

// Whether a text is a date or a time, whatever the series.
bool isMoment(const std::string& text) {
  return parseDate(text) || readWrittenTime(text);
}

[[noreturn]] void refuseMoment(const std::string& text) {
  throw PeriodError("\"" + text +
                    "\" is neither a date (2021-06-01) nor a time "
                    "(2021-06-01T06:00)");
}

// A date covers its day; a time the steps from it up to the next step,
// which is one step on the hour and none between steps: an end between
// steps never reaches past what is written.
Moment readMoment(const std::string& text, TimeZoning series) {
  if (const auto day = parseDate(text)) {
    refuseUnclearZone(text, TimeZoning::local, series);
    // A date covers 24 step lengths from its midnight, up to the next day's midnight.
    return {*day, *day + hoursPerDay * stepLength};
  }
  if (const auto time = readWrittenTime(text)) {
    refuseUnclearZone(text, time->zoning, series);
    // One second past the time puts until just after the step at that time, so it covers that step
    // and no later one: 05:00 covers up to step 6, while 00:01 still covers only step 1.
    return {time->time, time->time + Seconds{1}};
  }
  refuseMoment(text);
}

// Steps whose time comes before `moment` on a series beginning at start.
std::int64_t stepsBefore(TimePoint moment, TimePoint start) {
  const std::int64_t seconds = (moment - start).count();
  const std::int64_t hour = stepLength.count();
  // After start this rounds up, so any step strictly before the moment counts: 5 hours on gives 5,
  // and 30 minutes gives 1. At or before start it rounds toward zero, giving 0 for less than a
  // step before, which is why readDateRange checks first.from < start itself.
  return seconds <= 0 ? -((-seconds) / hour) : (seconds + hour - 1) / hour;
}

// timeOfStep takes 1-based steps, so step `steps` is the series' last time, as the messages in the
// tests show.
std::string seriesTimes(std::size_t steps, TimePoint start) {
  return "the series runs from " + formatTime(start) + " to " +
         formatTime(timeOfStep(start, steps));
}

// Bounds each given end by the series; an end left empty stays unset.
StepRange readDateRange(const std::string& head, const std::string& tail,
                        std::size_t steps, TimePoint start, TimeZoning zoning) {
  StepRange range;
  if (!head.empty()) {
    const Moment first = readMoment(head, zoning);
    const std::int64_t before = stepsBefore(first.from, start);
    // before is the number of steps ahead of the start, so step before+1 is the first covered;
    // before equal to steps means the start lies past the last step.
    if (first.from < start || before >= static_cast<std::int64_t>(steps)) {
      throw PeriodError("the period begins at " + formatTime(first.from) +
                        ", outside the series: " + seriesTimes(steps, start));
    }
    range.first = static_cast<std::size_t>(before) + 1;
  }
  if (!tail.empty()) {
    const Moment last = readMoment(tail, zoning);
    // covered is the last step covered: 2021-01-31 ends at 2021-02-01T00:00, with 744 steps before
    // it. Zero means the end comes before the first step.
    const std::int64_t covered = stepsBefore(last.until, start);
    if (covered < 1 || covered > static_cast<std::int64_t>(steps)) {
      throw PeriodError("the period ends at " + tail +
                        ", outside the series: " + seriesTimes(steps, start));
    }
    range.last = static_cast<std::size_t>(covered);
  }
  // Ends that fall in one gap between steps cross here: 00:10/00:50 starts at step 2 and ends at
  // step 1.
  if (range.first && range.last && *range.first > *range.last) {
    throw PeriodError("the period " + head + "/" + tail +
                      " covers no step of the series");
  }
  return range;
}

[[noreturn]] void refuseRange(const std::string& text,
                              const std::string& name) {
  // A slash, dash or T marks a text meant as dates, which is asked for in ISO form; anything else
  // is asked for as steps.
  const bool dated = text.find_first_of("/-T") != std::string::npos;
  throw PeriodError(name + " needs " +
                    (dated ? "FIRST/LAST in ISO 8601 dates or times "
                             "(2021-01-01/2021-12-31)"
                           : "FIRST:LAST") +
                    ", not \"" + text + "\"");
}

// A range text split into its ends, each checked in its form.
struct RangeText {
  std::string head;
  std::string tail;
  bool dated;  // ISO 8601 dates or times; else step numbers
};

// A step number, a date or a time alone: the period of it alone.
RangeText aloneText(const std::string& text, const std::string& name) {
  if (readCount(text)) {
    return {text, text, false};
  }
  if (!isMoment(text)) {
    refuseRange(text, name);
  }
  return {text, text, true};
}

RangeText splitRange(const std::string& text, bool bothNeeded,
                     const std::string& name) {
  // With no slash, a text with a dash (a date or time, colons and all) or with no colon is one end
  // alone, so only a colon with no dash splits step numbers. "2022-01-01:2022-02-01" thus goes to
  // aloneText and is refused with the ISO form.
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos &&
      (text.find('-') != std::string::npos ||
       text.find(':') == std::string::npos)) {
    return aloneText(text, name);
  }
  // A slash keeps the colons and dashes of dates inside their ends; otherwise the first colon
  // splits the text.
  const std::size_t split = slash != std::string::npos ? slash : text.find(':');
  const RangeText range{text.substr(0, split), text.substr(split + 1),
                        slash != std::string::npos};
  if (bothNeeded && (range.head.empty() || range.tail.empty())) {
    throw PeriodError(name + " needs both ends, not \"" + text + "\"");
  }
  // Each end given must read in the form its separator chose: a bad dated end is quoted alone, a
  // bad step end with the whole text.
  for (const std::string* end : {&range.head, &range.tail}) {
    if (end->empty()) continue;
    if (range.dated) {
      if (!isMoment(*end)) refuseMoment(*end);
    } else if (!readCount(*end)) {
      refuseRange(text, name);
    }
  }
  return range;
}

StepRange stepNumbers(const RangeText& range) {
  StepRange steps;
  if (!range.head.empty()) steps.first = readCount(range.head);
  if (!range.tail.empty()) steps.last = readCount(range.tail);
  return steps;
}

// Reads "<number><designator>" parts of a duration, e.g. "1Y2D", into
// hours; `sizes` gives each designator's hours.
std::optional<std::int64_t> durationHours(
    const std::string& text,
    std::initializer_list<std::pair<char, std::int64_t>> sizes) {
  std::int64_t hours = 0;
  std::size_t at = 0;
  auto size = sizes.begin();
  // Each part is up to 9 digits followed by its designator. No digits, digits at the end, or a
  // designator unknown or out of order gives nothing; an empty text gives 0.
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

// The start of a series that a period in dates needs.
TimePoint datesOf(std::optional<TimePoint> start, const std::string& text) {
  if (!start) {
    throw PeriodError("the period " + text +
                      " is given in dates, but the forcing has none (data.txt "
                      "takes a start time)");
  }
  return *start;
}

// The steps after the warm-up, halved: the first half.
Period firstHalf(Period whole) {
  // The half rounds down: 500 steps give 250 to calibration and 999 give 499, leaving the larger
  // half for validation.
  const std::size_t half = (whole.last - whole.first + 1) / 2;
  if (half == 0) {
    throw PeriodError("one step after the warm-up cannot be split into a "
                      "calibration and a validation period");
  }
  return {whole.first, whole.first + half - 1};
}

}  // namespace

StepRange readStepRange(const std::string& text, std::size_t steps,
                        std::optional<TimePoint> start, bool bothNeeded,
                        const std::string& name, TimeZoning zoning) {
  if (text.empty()) {
    return {};
  }
  const RangeText range = splitRange(text, bothNeeded, name);
  // Step numbers are not checked against steps here; dated ends are bounded in readDateRange.
  if (!range.dated) {
    return stepNumbers(range);
  }
  return readDateRange(range.head, range.tail, steps, datesOf(start, text),
                       zoning);
}

void checkPeriodTexts(const std::string& warmup, const std::string& period,
                      const std::string& validation) {
  // Only refusals matter here. Ends are checked in form but not bounded, so "99999:" passes.
  readWarmup(warmup, "the warm-up");
  if (!period.empty()) splitRange(period, false, "the period");
  if (!validation.empty()) {
    splitRange(validation, true, "the validation period");
  }
}

std::optional<IsoDuration> readIsoDuration(const std::string& text) {
  // Needs P and at least one more character; anything else, a sign included, is no duration.
  if (text.size() < 2 || text[0] != 'P') {
    return std::nullopt;
  }
  const std::size_t t = text.find('T');
  // The date part runs from after P up to T, or to the end when there is no T.
  const std::string dates = text.substr(1, t == std::string::npos ? t : t - 1);
  const std::string time =
      t == std::string::npos ? std::string() : text.substr(t + 1);
  // Years and months have no fixed length: read apart from the rest, the
  // designators up to the last Y or M (none: npos + 1, the empty head).
  const std::size_t calendarEnd = dates.find_last_of("YM") + 1;
  // The head is read twice: as months, a year being 12, and as years alone, which fails when it
  // holds an M. P1Y2M gives 14 months and no years, P1Y gives one year.
  const auto months =
      durationHours(dates.substr(0, calendarEnd), {{'Y', 12}, {'M', 1}});
  const auto years = durationHours(dates.substr(0, calendarEnd), {{'Y', 1}});
  const auto dateHours = durationHours(
      dates.substr(calendarEnd), {{'W', hoursPerWeek}, {'D', hoursPerDay}});
  const auto timeHours = durationHours(time, {{'H', 1}});
  // years is not checked, since it fails only where months succeeded. A T with nothing after it,
  // as in P1DT, is refused.
  if (!months || !dateHours || !timeHours ||
      (t != std::string::npos && time.empty())) {
    return std::nullopt;
  }
  IsoDuration duration;
  // A text of years alone reads as years; with months, all in months.
  if (years) {
    // Years alone stay years, so readWarmup can count them as fixed years and windows can count
    // them as calendar years.
    duration.years = *years;
  } else {
    duration.months = *months;
  }
  duration.hours = *dateHours + *timeHours;
  return duration;
}

std::optional<std::size_t> readWarmup(const std::string& text,
                                      const std::string& name) {
  if (text.empty()) {
    return std::nullopt;
  }
  if (const auto count = readCount(text)) {
    return count;
  }
  const std::optional<IsoDuration> duration = readIsoDuration(text);
  // Months have no fixed number of steps; years count hoursPerYear each, P1Y being 8760 in the
  // tests.
  if (!duration || duration->months != 0) {
    throw PeriodError(name + " needs a number of steps or an ISO 8601 "
                      "duration in years, weeks, days and hours (P1Y = 365 "
                      "days, P365D, PT12H), not \"" +
                      text + "\"");
  }
  return static_cast<std::size_t>(
      duration->years * static_cast<std::int64_t>(hoursPerYear) +
      duration->hours);
}

Period periodFromText(const std::string& warmup, const std::string& range,
                      std::size_t steps, std::optional<TimePoint> start,
                      TimeZoning zoning) {
  // The range is read before the warm-up, so a bad range is reported first.
  const StepRange chosen =
      readStepRange(range, steps, start, false, "the period", zoning);
  return choosePeriod(steps, readWarmup(warmup, "the warm-up"), chosen.first,
                      chosen.last);
}

std::optional<Period> validationFromText(const std::string& text,
                                         std::size_t steps,
                                         std::optional<TimePoint> start,
                                         TimeZoning zoning) {
  if (text.empty()) {
    return std::nullopt;
  }
  // Both ends are needed and no warm-up applies.
  const StepRange validation =
      readStepRange(text, steps, start, true, "the validation period", zoning);
  try {
    return choosePeriod(steps, std::nullopt, validation.first,
                        validation.last);
  } catch (const PeriodError& error) {
    // The prefix tells which period choosePeriod refused, e.g. a last step 1001 on a series of
    // 1000 steps.
    throw PeriodError(std::string("the validation period: ") + error.what());
  }
}

CalibrationPeriods splitSampleFromText(const std::string& warmup,
                                       const std::string& calibration,
                                       const std::string& validation,
                                       std::size_t steps,
                                       std::optional<TimePoint> start,
                                       TimeZoning zoning) {
  const Period chosen =
      periodFromText(warmup, calibration, steps, start, zoning);
  // With no calibration text the chosen period is halved, its second half left for validation; a
  // given calibration is used whole. A braced list is evaluated left to right, so a period too
  // short to halve is reported before a bad validation text.
  CalibrationPeriods periods{
      calibration.empty() ? firstHalf(chosen) : chosen,
      validationFromText(validation, steps, start, zoning)};
  if (!periods.validation) {
    // Validation defaults to every step after calibration up to the last, steps−1 counted from 0;
    // none is left when calibration ends on the last step, as 1:1000 does.
    if (periods.calibration.last + 1 >= steps) {
      throw PeriodError("no step is left after the calibration period to "
                        "validate: give the validation period");
    }
    periods.validation = Period{periods.calibration.last + 1, steps - 1};
  }
  return periods;
}

const char* const periodForms =
    "FIRST:LAST in steps counted from 1, both included (either may be left "
    "out), or on a dated forcing an ISO 8601 interval such as "
    "2022-01-01/2022-12-31; a step alone (7) is that step, a date alone "
    "(2022-06-01) its whole day and a time alone (2022-06-01T06:00) its "
    "hour";
const char* const warmupForms =
    "a number of steps or an ISO 8601 duration such as P30D or P1Y (365 "
    "days)";
const char* const validationForms =
    "a validation period (split-sample test), written as the period with "
    "both ends (a step, a date or a time alone is one), scored with the best "
    "parameters";
// The default it describes is applied outside readWarmup, which returns nothing for an empty text.
const char* const defaultWarmupText =
    "8760 steps (a year of hours), or half the series when it is shorter "
    "than two years";

const char* const windowForms =
    "a number of steps, or an ISO 8601 duration such as P1M, P1Y, P7D or "
    "PT6H: the period cut into windows of that length from its first step, "
    "the last one shorter if it must be; years and months are calendar ones "
    "and need a dated forcing";

namespace {

// The time `count` lengths after `from`: calendar years and months first
// (a day beyond the month's last is its last), then hours.
TimePoint after(TimePoint from, const IsoDuration& length, std::int64_t count) {
  // Months are added to the date at midnight and the time of day is put back after. Each call
  // counts from the same origin with count multiplied, so a clamped day does not carry: from
  // January 31st one month is February 28th in 2021, but two are March 31st.
  const auto day = date::floor<date::days>(from);
  date::year_month_day ymd(day);
  ymd += date::months(count * (12 * length.years + length.months));
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / date::last;
  return date::sys_days(ymd) + (from - day) +
         std::chrono::hours(count * length.hours);
}

// The 0-based step of the first step at or after `time`.
std::size_t stepAtOrAfter(TimePoint start, TimePoint time) {
  // A time between steps gives the next step: 30 minutes after start gives 1.
  if (time <= start) return 0;
  const auto seconds = (time - start).count();
  return static_cast<std::size_t>((seconds + stepLength.count() - 1) /
                                  stepLength.count());
}

[[noreturn]] void refuseWindows(const std::string& text) {
  throw PeriodError(std::string("--windows needs ") + windowForms +
                    ", not \"" + text + "\"");
}

}  // namespace

std::vector<Period> windowsFromText(const std::string& text, Period period,
                                    std::optional<TimePoint> start) {
  if (text.empty()) return {period};
  std::optional<IsoDuration> length;
  if (const auto steps = readCount(text)) {
    // A bare count goes into the hours field, which the undated arithmetic below counts as steps.
    length = IsoDuration{0, 0, static_cast<std::int64_t>(*steps)};
  } else {
    length = readIsoDuration(text);
  }
  // A zero length would never pass the period's end.
  if (!length || (length->years == 0 && length->months == 0 &&
                  length->hours == 0)) {
    refuseWindows(text);
  }
  // Only years and months need dates; weeks, days and hours are cut in steps even on a dated
  // series.
  const bool calendar = length->years != 0 || length->months != 0;
  if (calendar && !start) {
    throw PeriodError("the windows " + text +
                      " are calendar years or months, but the forcing has "
                      "no dates: give them as a number of steps");
  }
  std::vector<Period> windows;
  // The time of the period's first step, given 1-based, hence the +1; undated cuts never read it.
  const TimePoint origin =
      calendar ? timeOfStep(*start, period.first + 1) : TimePoint{};
  // next for one window equals first for the following one, so windows tile the period; the loop
  // ends once a start passes its last step.
  for (std::int64_t w = 0;; ++w) {
    const std::size_t first =
        calendar ? stepAtOrAfter(*start, after(origin, *length, w))
                 : period.first + static_cast<std::size_t>(w * length->hours);
    if (first > period.last) break;
    const std::size_t next =
        calendar ? stepAtOrAfter(*start, after(origin, *length, w + 1))
                 : first + static_cast<std::size_t>(length->hours);
    // The last window is cut at the period's end: windows of 40 on 10..99 give 10..49, 50..89 and
    // 90..99.
    windows.push_back({first, std::min(next - 1, period.last)});
  }
  return windows;
}

std::string windowText(const Period& window, std::optional<TimePoint> start) {
  if (!start) {
    // Steps are shown 1-based, as users write them: 744..1415 is 745:1416.
    return std::to_string(window.first + 1) + ":" +
           std::to_string(window.last + 1);
  }
  return formatTime(timeOfStep(*start, window.first + 1)) + "/" +
         formatTime(timeOfStep(*start, window.last + 1));
}

std::string describeTimes(const Period& period,
                          std::optional<TimePoint> start) {
  if (!start) {
    return {};
  }
  // Each end is shown as the time of its step: 0-based step 17519 is 2022-12-31T23:00.
  return formatTime(timeOfStep(*start, period.first + 1)) + " to " +
         formatTime(timeOfStep(*start, period.last + 1));
}

}  // namespace fit
}  // namespace tamru
