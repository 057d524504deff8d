/*
 * Tests how period, warm-up, window and split-sample texts are read on hourly series, each
 * parameterized suite passing a table of named cases through one check. Ranges are read on a
 * two-year series from 2021-01-01T00:00, where step k (counted from 1) falls k−1 hours after the
 * start; windows and split samples compare 0-based Periods. Refusals are matched on the exact
 * PeriodError text, so any change to a message must be made here too. The last tests cover showing
 * windows and periods as text, and checking texts before any series is known.
 */
#include "core/scores/time_periods.h"

#include <gtest/gtest.h>

#include "formats/hourly_time.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// 8760 hours in 2021 plus 8760 in 2022; at one step an hour the last step, 17520, falls at
// 2022-12-31T23:00.
constexpr std::size_t twoYears = 17520;  // 2021 and 2022, hourly

// --- Ranges: steps, or dates on a series starting 2021-01-01T00:00 ---

struct RangeCase : NamedCase {
  const char* text;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  // Defaults to local, where times carry no offset, so only the offset cases name a zoning.
  TimeZoning zoning = TimeZoning::local;  // how the series' times are written
};

class DatedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DatedRange, IsTheSteps) {
  // With bothNeeded false either end may be left out, which the Open* cases rely on; the name only
  // appears in refusals.
  const StepRange range =
      readStepRange(GetParam().text, twoYears, parseTime("2021-01-01T00:00"),
                    false, "period", GetParam().zoning);
  EXPECT_EQ(range.first, GetParam().first);
  EXPECT_EQ(range.last, GetParam().last);
}

// A moment covers the steps up to the next one. OneDay's 2021-01-02 begins 24 hours in, after
// steps 1 to 24, so it is steps 25 to 48. StartBetweenSteps begins at 00:30, after step 1 at
// 00:00, so it starts at step 2. OffsetsCountInUtc's 06:00+01:00 is 05:00 UTC, step 6.
INSTANTIATE_TEST_SUITE_P(
    Periods, DatedRange,
    ::testing::Values(
        RangeCase{{"Steps"}, "8761:17520", 8761, 17520},
        RangeCase{{"OpenSteps"}, ":100", std::nullopt, 100},
        RangeCase{{"SecondYear"}, "2022-01-01/2022-12-31", 8761, 17520},
        RangeCase{{"OneDay"}, "2021-01-02/2021-01-02", 25, 48},
        RangeCase{{"HoursCoverTheirHour"}, "2021-01-01T05:00/2021-01-01T07:00",
                  6, 8},
        RangeCase{{"OffsetsCountInUtc"},
                  "2021-01-01T06:00+01:00/2021-01-01T06:00+01:00", 6, 6,
                  TimeZoning::utc},
        RangeCase{{"OffsetsOnTimesOfOffsets"},
                  "2021-01-01T01:00+01:00/2021-01-01T02:00+01:00", 1, 2,
                  TimeZoning::offset},
        RangeCase{{"NoOffsetOnUtcTimesIsUtc"}, "2021-01-02/2021-01-02", 25, 48,
                  TimeZoning::utc},
        // An end between steps reaches no step beyond it.
        RangeCase{{"EndBetweenSteps"}, "2021-01-01T00:00/2021-01-01T00:01", 1,
                  1},
        RangeCase{{"EndJustBeforeAStep"}, "2021-01-01T00:00/2021-01-01T01:59",
                  1, 2},
        RangeCase{{"StartBetweenSteps"}, "2021-01-01T00:30/2021-01-01T02:00",
                  2, 3},
        RangeCase{{"DateThenTime"}, "2021-01-01/2021-01-01T00:00", 1, 1},
        RangeCase{{"OpenEnd"}, "2022-12-31/", 17497, std::nullopt},
        RangeCase{{"OpenStart"}, "/2021-01-31", std::nullopt, 744},
        RangeCase{{"LastHour"}, "2022-12-31T23:00/2022-12-31T23:00", 17520,
                  17520},
        // A step, a date or a time alone is the period of it alone.
        RangeCase{{"StepAlone"}, "7", 7, 7},
        RangeCase{{"DateAlone"}, "2021-01-02", 25, 48},
        RangeCase{{"TimeAlone"}, "2021-01-01T05:00", 6, 6},
        RangeCase{{"TimeWithSecondsAlone"}, "2021-01-01T05:00:00", 6, 6},
        RangeCase{{"LastDayAlone"}, "2022-12-31", 17497, 17520}),
    CaseName());

struct RangeErrorCase : NamedCase {
  const char* text;
  const char* message;
  TimeZoning zoning = TimeZoning::local;
};

class RefusedRange : public ::testing::TestWithParam<RangeErrorCase> {};

TEST_P(RefusedRange, SaysWhy) {
  try {
    // bothNeeded is true here, so OneEnd is refused rather than read as an open end.
    readStepRange(GetParam().text, twoYears, parseTime("2021-01-01T00:00"),
                  true, "the period", GetParam().zoning);
    // Reached only if readStepRange returns, which every case in this table counts as a failure.
    FAIL() << "read";
  } catch (const PeriodError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

// BeforeTheSeries shows its start as a formatted time, while AfterTheSeries echoes its end as
// written. Neither has no slash, dash or T, so it is asked for in steps; DateWithColon has dashes,
// so it is asked for as an ISO interval.
INSTANTIATE_TEST_SUITE_P(
    Periods, RefusedRange,
    ::testing::Values(
        RangeErrorCase{{"BeforeTheSeries"}, "2020-12-31/2021-01-31",
                       "the period begins at 2020-12-31T00:00, outside the "
                       "series: the series runs from 2021-01-01T00:00 to "
                       "2022-12-31T23:00"},
        RangeErrorCase{{"AfterTheSeries"}, "2022-01-01/2023-01-01",
                       "the period ends at 2023-01-01, outside the series: "
                       "the series runs from 2021-01-01T00:00 to "
                       "2022-12-31T23:00"},
        RangeErrorCase{{"Reversed"}, "2022-01-02/2022-01-01",
                       "the period 2022-01-02/2022-01-01 covers no step of "
                       "the series"},
        RangeErrorCase{{"NotADate"}, "2022-01-01/tomorrow",
                       "\"tomorrow\" is neither a date (2021-06-01) nor a time "
                       "(2021-06-01T06:00)"},
        RangeErrorCase{{"BetweenStepsCoversNone"},
                       "2021-01-01T00:10/2021-01-01T00:50",
                       "the period 2021-01-01T00:10/2021-01-01T00:50 covers "
                       "no step of the series"},
        // A period's times are written as the series' times are.
        RangeErrorCase{{"OffsetOnTimesWithout"},
                       "2021-01-01/2021-01-01T06:00+01:00",
                       "the period's time 2021-01-01T06:00+01:00 has an "
                       "offset, but the forcing's times have none: write it "
                       "without one, as the forcing's times are written"},
        RangeErrorCase{{"ZOnTimesWithout"}, "2021-01-01T00:00Z/2021-01-02",
                       "the period's time 2021-01-01T00:00Z has an offset, "
                       "but the forcing's times have none: write it without "
                       "one, as the forcing's times are written"},
        RangeErrorCase{{"NoOffsetOnTimesOfOffsets"},
                       "2021-01-01T05:00+01:00/2021-01-02",
                       "the period's 2021-01-02 has no offset, but the "
                       "forcing's times have offsets other than UTC: write a "
                       "time with its offset, e.g. 2022-01-01T00:00+01:00",
                       TimeZoning::offset},
        RangeErrorCase{{"OneEnd"}, "2022-01-01/",
                       "the period needs both ends, not \"2022-01-01/\""},
        RangeErrorCase{{"Neither"}, "week",
                       "the period needs FIRST:LAST, not \"week\""},
        RangeErrorCase{{"DateAloneOutside"}, "2023-01-01",
                       "the period begins at 2023-01-01T00:00, outside the "
                       "series: the series runs from 2021-01-01T00:00 to "
                       "2022-12-31T23:00"},
        RangeErrorCase{{"DateWithColon"}, "2022-01-01:2022-02-01",
                       "the period needs FIRST/LAST in ISO 8601 dates or "
                       "times (2021-01-01/2021-12-31), not "
                       "\"2022-01-01:2022-02-01\""}),
    CaseName());

TEST(TimePeriods, DatesNeedADatedSeries) {
  EXPECT_THROW(readStepRange("2021-01-01/2021-01-02", 100, std::nullopt, false, ""),
               PeriodError);
  // Step numbers need no start time, unlike the dates above.
  EXPECT_EQ(readStepRange("5:9", 100, std::nullopt, false, "").last, 9u);
}

// --- Warm-ups: steps or durations; a year is 365 days ---

struct WarmupCase : NamedCase {
  const char* text;
  std::optional<std::size_t> steps;  // nothing: refused
};

class Warmup : public ::testing::TestWithParam<WarmupCase> {};

TEST_P(Warmup, IsTheSteps) {
  if (GetParam().steps) {
    // readWarmup returns an optional count, which is compared with the case's optional steps.
    EXPECT_EQ(readWarmup(GetParam().text, "warm-up"), GetParam().steps);
  } else {
    EXPECT_THROW(readWarmup(GetParam().text, "warm-up"), PeriodError);
  }
}

// A year is 365 days, so P1Y and P365D both give 8760 hours, and Everything adds a week (168) and
// a day and an hour (25). Months are refused, as are designators out of the order Y, M, W, D then
// T and H, minutes, a T with nothing after it, a bare P and a sign.
INSTANTIATE_TEST_SUITE_P(
    Durations, Warmup,
    ::testing::Values(WarmupCase{{"Steps"}, "720", 720},
                      WarmupCase{{"Year"}, "P1Y", 8760},
                      WarmupCase{{"Days"}, "P365D", 8760},
                      WarmupCase{{"Weeks"}, "P2W", 336},
                      WarmupCase{{"Hours"}, "PT12H", 12},
                      WarmupCase{{"DaysAndHours"}, "P1DT6H", 30},
                      WarmupCase{{"Everything"}, "P1Y1W1DT1H", 8760 + 168 + 25},
                      WarmupCase{{"Month"}, "P1M", std::nullopt},
                      WarmupCase{{"OutOfOrder"}, "P1D1Y", std::nullopt},
                      WarmupCase{{"YearAndMonth"}, "P1Y2M", std::nullopt},
                      WarmupCase{{"MonthThenYear"}, "P1M1Y", std::nullopt},
                      WarmupCase{{"EmptyTime"}, "P1DT", std::nullopt},
                      WarmupCase{{"Minutes"}, "PT30M", std::nullopt},
                      WarmupCase{{"Bare"}, "P", std::nullopt},
                      WarmupCase{{"Negative"}, "-5", std::nullopt}),
    CaseName());

// --- Windows of a period: steps, or a duration from the period's first
// step; on dated series from 2021-01-01T00:00 calendar months and years ---

struct WindowCase : NamedCase {
  const char* text;
  Period period;  // 0-based
  bool dated;
  std::vector<Period> windows;  // empty: refused
  // Only read when dated; YearsInLeapYear overrides it to get a calendar year of 8784 hours.
  const char* start = "2021-01-01T00:00";
};

class Windows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Windows, CutThePeriod) {
  const WindowCase& c = GetParam();
  const std::optional<TimePoint> start =
      c.dated ? parseTime(c.start) : std::nullopt;
  // An empty expected list marks a refusal; NoneIsThePeriod expects one window, so it is checked
  // as accepted.
  if (c.windows.empty()) {
    EXPECT_THROW(windowsFromText(c.text, c.period, start), PeriodError);
    return;
  }
  const std::vector<Period> windows = windowsFromText(c.text, c.period, start);
  ASSERT_EQ(windows.size(), c.windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    EXPECT_EQ(windows[w].first, c.windows[w].first) << "window " << w + 1;
    EXPECT_EQ(windows[w].last, c.windows[w].last) << "window " << w + 1;
  }
}

// Undated durations count one step an hour, so P1D cuts 50 steps into 24, 24 and 2.
// MonthsFromMidMonth starts at step 360, 2021-01-16T00:00. February 16th is step 744+360 = 1104
// and March 16th is 1416+360 = 1776, and that last window is cut at step 1799.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Windows,
    ::testing::Values(
        WindowCase{{"NoneIsThePeriod"}, "", {10, 99}, false, {{10, 99}}},
        WindowCase{{"StepsLastShorter"}, "40", {10, 99}, false,
                   {{10, 49}, {50, 89}, {90, 99}}},
        WindowCase{{"StepsExactly"}, "45", {10, 99}, false,
                   {{10, 54}, {55, 99}}},
        WindowCase{{"OneStepEach"}, "1", {0, 2}, false, {{0, 0}, {1, 1}, {2, 2}}},
        WindowCase{{"LongerThanThePeriod"}, "1000", {10, 99}, false,
                   {{10, 99}}},
        WindowCase{{"HoursUndated"}, "PT30H", {0, 59}, false,
                   {{0, 29}, {30, 59}}},
        WindowCase{{"DaysUndated"}, "P1D", {0, 49}, false,
                   {{0, 23}, {24, 47}, {48, 49}}},
        WindowCase{{"MonthsUndated"}, "P1M", {0, 99}, false, {}},
        WindowCase{{"ZeroSteps"}, "0", {0, 99}, false, {}},
        WindowCase{{"ZeroDuration"}, "P0D", {0, 99}, true, {}},
        WindowCase{{"NoDuration"}, "monthly", {0, 99}, true, {}},
        // January 744 hours, February 672, March 744: the quarter of 2021.
        WindowCase{{"CalendarMonths"}, "P1M", {0, 2159}, true,
                   {{0, 743}, {744, 1415}, {1416, 2159}}},
        WindowCase{{"MonthsFromMidMonth"}, "P1M", {360, 1799}, true,
                   {{360, 1103}, {1104, 1775}, {1776, 1799}}},
        // From January 31st a month on is February's last day, two months
        // on March 31st.
        WindowCase{{"MonthEndClamped"}, "P1M", {720, 2159}, true,
                   {{720, 1391}, {1392, 2135}, {2136, 2159}}},
        WindowCase{{"CalendarYears"}, "P1Y", {0, 17519}, true,
                   {{0, 8759}, {8760, 17519}}},
        WindowCase{{"YearsInLeapYear"}, "P1Y", {0, 8783}, true,
                   {{0, 8783}}, "2024-01-01T00:00"}),
    CaseName());

TEST(TimePeriods, WindowsAreShownByDatesOrSteps) {
  const Period window{744, 1415};
  // The undated form turns 0-based steps into the 1-based ones a user writes: 744 shows as 745.
  EXPECT_EQ(windowText(window, std::nullopt), "745:1416");
  EXPECT_EQ(windowText(window, parseTime("2021-01-01T00:00")),
            "2021-02-01T00:00/2021-02-28T23:00");
}

TEST(TimePeriods, WarmupInDaysEqualsTheSameSteps) {
  const auto start = parseTime("2021-01-01T00:00");
  // The two calls differ only in the warm-up text, so equal periods show that P365D reads as 8760
  // steps.
  const Period byDuration = periodFromText("P365D", "", twoYears, start);
  const Period bySteps = periodFromText("8760", "", twoYears, start);
  EXPECT_EQ(byDuration.first, bySteps.first);
  EXPECT_EQ(byDuration.last, bySteps.last);
  EXPECT_EQ(describeTimes(byDuration, start),
            "2022-01-01T00:00 to 2022-12-31T23:00");
  // Without a start there are no times to show.
  EXPECT_EQ(describeTimes(byDuration, std::nullopt), "");
}

// --- Validation and split-sample periods, on 1000 undated steps ---

struct SplitCase : NamedCase {
  const char* warmup;
  const char* calibration;
  const char* validation;
  Period expectedCalibration;  // 0-based
  Period expectedValidation;
  const char* message;  // empty: accepted
};

class SplitSample : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSample, ChoosesBothPeriodsOrSaysWhy) {
  const SplitCase& c = GetParam();
  try {
    // The series has 1000 steps and no start, so every text is in steps.
    const CalibrationPeriods periods = splitSampleFromText(
        c.warmup, c.calibration, c.validation, 1000, std::nullopt);
    // Reached only when nothing was thrown, which must be a case with an empty message.
    EXPECT_STREQ("", c.message);
    EXPECT_EQ(periods.calibration.first, c.expectedCalibration.first);
    EXPECT_EQ(periods.calibration.last, c.expectedCalibration.last);
    EXPECT_EQ(periods.validation->first, c.expectedValidation.first);
    EXPECT_EQ(periods.validation->last, c.expectedValidation.last);
  } catch (const PeriodError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
}

// Halves expects a default warm-up of 500, half of a series shorter than two years. OddHalves's
// warm-up of 1 leaves 999 steps, which halve to 499 for calibration and 500 for validation.
// OneStepLeft leaves only one step after its warm-up, and that step cannot be halved.
INSTANTIATE_TEST_SUITE_P(
    Periods, SplitSample,
    ::testing::Values(
        // The 500 steps after the default warm-up of 500, halved.
        SplitCase{{"Halves"}, "", "", "", {500, 749}, {750, 999}, ""},
        SplitCase{{"OddHalves"}, "1", "", "", {1, 499}, {500, 999}, ""},
        SplitCase{{"GivenCalibration"}, "", "1:600", "", {0, 599},
                  {600, 999}, ""},
        SplitCase{{"GivenBoth"}, "", "1:600", "601:700", {0, 599},
                  {600, 699}, ""},
        SplitCase{{"StepAloneValidates"}, "", "1:600", "900", {0, 599},
                  {899, 899}, ""},
        SplitCase{{"OpenValidation"}, "", "1:600", "601:", {}, {},
                  "the validation period needs both ends, not \"601:\""},
        SplitCase{{"ValidationOutside"}, "", "1:600", "900:1001", {}, {},
                  "the validation period: the last step 1001 is outside the "
                  "series of 1000 steps"},
        SplitCase{{"NothingLeft"}, "", "1:1000", "", {}, {},
                  "no step is left after the calibration period to "
                  "validate: give the validation period"},
        SplitCase{{"OneStepLeft"}, "999", "", "", {}, {},
                  "one step after the warm-up cannot be split into a "
                  "calibration and a validation period"}),
    CaseName());

// What no series takes is refused from the texts alone; what some series
// takes is left for the series.
TEST(TimePeriods, TextsAreCheckedBeforeAnySeries) {
  // The first two rows pass: a year far beyond any series and an open step range are only bounded
  // once a series is known.
  const struct {
    const char* warmup;
    const char* period;
    const char* validation;
    const char* message;
  } cases[] = {
      {"P1Y", "2030-01-01/2030-12-31", "7", ""},
      {"", "99999:", "2021-06-01T06:00", ""},
      {"P1M", "", "", "the warm-up needs a number of steps or an ISO 8601 "
                       "duration in years, weeks, days and hours (P1Y = 365 "
                       "days, P365D, PT12H), not \"P1M\""},
      {"", "seven", "", "the period needs FIRST:LAST, not \"seven\""},
      {"", "", "601:",
       "the validation period needs both ends, not \"601:\""},
      {"", "2021-01-01/tomorrow", "",
       "\"tomorrow\" is neither a date (2021-06-01) nor a time "
       "(2021-06-01T06:00)"},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      checkPeriodTexts(c.warmup, c.period, c.validation);
    } catch (const PeriodError& error) {
      message = error.what();
    }
    // message stays empty unless checkPeriodTexts threw, so an empty expected message means the
    // texts pass.
    EXPECT_EQ(message, c.message);
  }
}

TEST(TimePeriods, NoValidationTextIsNoValidation) {
  // An empty text gives no validation period rather than a complaint about missing ends.
  EXPECT_FALSE(validationFromText("", 100, std::nullopt));
}

}  // namespace
}  // namespace fit
}  // namespace tamru
