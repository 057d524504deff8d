#include "core/scores/time_periods.h"

#include <gtest/gtest.h>

#include "formats/hourly_time.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

constexpr std::size_t twoYears = 17520;  // 2021 and 2022, hourly

// --- Ranges: steps, or dates on a series starting 2021-01-01T00:00 ---

struct RangeCase : NamedCase {
  const char* text;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  TimeZoning zoning = TimeZoning::local;  // how the series' times are written
};

class DatedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DatedRange, IsTheSteps) {
  const StepRange range =
      readStepRange(GetParam().text, twoYears, parseTime("2021-01-01T00:00"),
                    false, "period", GetParam().zoning);
  EXPECT_EQ(range.first, GetParam().first);
  EXPECT_EQ(range.last, GetParam().last);
}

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
                  17520}),
    CaseName());

struct RangeErrorCase : NamedCase {
  const char* text;
  const char* message;
  TimeZoning zoning = TimeZoning::local;
};

class RefusedRange : public ::testing::TestWithParam<RangeErrorCase> {};

TEST_P(RefusedRange, SaysWhy) {
  try {
    readStepRange(GetParam().text, twoYears, parseTime("2021-01-01T00:00"),
                  true, "the period", GetParam().zoning);
    FAIL() << "read";
  } catch (const PeriodError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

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
        RangeErrorCase{{"Neither"}, "2022",
                       "the period needs FIRST:LAST, not \"2022\""},
        RangeErrorCase{{"DateWithColon"}, "2022-01-01:2022-02-01",
                       "the period needs FIRST/LAST in ISO 8601 dates or "
                       "times (2021-01-01/2021-12-31), not "
                       "\"2022-01-01:2022-02-01\""}),
    CaseName());

TEST(TimePeriods, DatesNeedADatedSeries) {
  EXPECT_THROW(readStepRange("2021-01-01/2021-01-02", 100, std::nullopt, false, ""),
               PeriodError);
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
    EXPECT_EQ(readWarmup(GetParam().text, "warm-up"), GetParam().steps);
  } else {
    EXPECT_THROW(readWarmup(GetParam().text, "warm-up"), PeriodError);
  }
}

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
                      WarmupCase{{"EmptyTime"}, "P1DT", std::nullopt},
                      WarmupCase{{"Minutes"}, "PT30M", std::nullopt},
                      WarmupCase{{"Bare"}, "P", std::nullopt},
                      WarmupCase{{"Negative"}, "-5", std::nullopt}),
    CaseName());

TEST(TimePeriods, WarmupInDaysEqualsTheSameSteps) {
  const auto start = parseTime("2021-01-01T00:00");
  const PeriodNames names{"warm-up", "period"};
  const Period byDuration =
      periodFromText("P365D", "", twoYears, start, names);
  const Period bySteps = periodFromText("8760", "", twoYears, start, names);
  EXPECT_EQ(byDuration.first, bySteps.first);
  EXPECT_EQ(byDuration.last, bySteps.last);
  EXPECT_EQ(describeTimes(byDuration, start),
            "2022-01-01T00:00 to 2022-12-31T23:00");
  EXPECT_EQ(describeTimes(byDuration, std::nullopt), "");
}

}  // namespace
}  // namespace fit
}  // namespace tamru
