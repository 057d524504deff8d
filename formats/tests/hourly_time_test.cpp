/*
 * Checks parsing, formatting and day counting of hourly times against the seconds count of one
 * known midnight. Tables drive parseTime, dayOfYear and readWrittenTime, and single tests cover
 * parseDate and formatTime. A TimePoint is compared through its count, which these tests take as
 * seconds since the epoch.
 */
#include "formats/hourly_time.h"

#include <gtest/gtest.h>

#include "tests/support/case_table.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// Seconds from 1970-01-01T00:00 UTC of 2021-06-01T00:00.
constexpr long long june2021 = 1622505600;

struct TimeCase : NamedCase {
  const char* text;
  std::optional<long long> seconds;  // nothing: refused
};

class ParsedTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ParsedTime, IsTheMomentOrRefused) {
  const auto time = parseTime(GetParam().text);
  ASSERT_EQ(time.has_value(), GetParam().seconds.has_value());
  if (time) {
    EXPECT_EQ(time->time_since_epoch().count(), *GetParam().seconds);
  }
}

// Offsets are taken away to reach UTC. "-0130" puts 00:00 local at 01:30 UTC, so june2021 + 5400,
// and "+02" puts it at 22:00 the day before, so june2021 - 7200. "01:02:03" adds 3600 + 120 + 3 =
// 3723. Hour 24, minute 60, a date alone and an offset of 25 hours are refused.
INSTANTIATE_TEST_SUITE_P(
    Iso8601, ParsedTime,
    ::testing::Values(
        TimeCase{{"WithT"}, "2021-06-01T00:00", june2021},
        TimeCase{{"WithBlank"}, "2021-06-01 00:00", june2021},
        TimeCase{{"Seconds"}, "2021-06-01T01:02:03", june2021 + 3723},
        TimeCase{{"Zulu"}, "2021-06-01T00:00Z", june2021},
        TimeCase{{"OffsetWithColon"}, "2021-06-01T01:00+01:00", june2021},
        TimeCase{{"OffsetWithoutColon"}, "2021-06-01T00:00-0130",
                 june2021 + 5400},
        TimeCase{{"OffsetHoursOnly"}, "2021-06-01T00:00:00+02",
                 june2021 - 7200},
        TimeCase{{"LeapDay"}, "2020-02-29T00:00", 1582934400},
        TimeCase{{"NoLeapDay"}, "2021-02-29T00:00", std::nullopt},
        TimeCase{{"Hour24"}, "2021-06-01T24:00", std::nullopt},
        TimeCase{{"Minute60"}, "2021-06-01T00:60", std::nullopt},
        TimeCase{{"DateOnly"}, "2021-06-01", std::nullopt},
        TimeCase{{"OneDigitMonth"}, "2021-6-01T00:00", std::nullopt},
        TimeCase{{"TrailingText"}, "2021-06-01T00:00x", std::nullopt},
        TimeCase{{"BadOffset"}, "2021-06-01T00:00+25:00", std::nullopt},
        TimeCase{{"Empty"}, "", std::nullopt}),
    CaseName());

// parseDate takes only a bare date and gives its UTC midnight; it refuses a date followed by a
// time, and month 13.
TEST(HourlyTime, DateAloneIsItsMidnight) {
  EXPECT_EQ(parseDate("2021-06-01")->time_since_epoch().count(), june2021);
  EXPECT_FALSE(parseDate("2021-06-01T00:00"));
  EXPECT_FALSE(parseDate("2021-13-01"));
}

// Seconds appear only when they are not zero, and times are shown in UTC without a suffix, so
// 00:00+01:00 prints as 23:00 the day before.
TEST(HourlyTime, FormatShowsSecondsOnlyWhenThereAreSome) {
  const TimePoint june{Seconds{june2021}};
  EXPECT_EQ(formatTime(june), "2021-06-01T00:00");
  EXPECT_EQ(formatTime(june + Seconds{59}), "2021-06-01T00:00:59");
  // timeOfStep counts the start as step 1, so step 25 lies 24 hours later, at the next midnight.
  EXPECT_EQ(formatTime(timeOfStep(june, 25)), "2021-06-02T00:00");
  EXPECT_EQ(formatTime(*parseTime("2021-06-01T00:00+01:00")),
            "2021-05-31T23:00");
}

struct DayOfYearCase : NamedCase {
  const char* time;
  double day;
};

class DayOfYear : public ::testing::TestWithParam<DayOfYearCase> {};

TEST_P(DayOfYear, CountsFromTheNewYearInDaysAndHours) {
  EXPECT_EQ(dayOfYear(*parseTime(GetParam().time)), GetParam().day);
}

// Days count from 0 at 1 January 00:00 UTC, with hours as fractions. 29 February 06:00 is 31 + 28
// + 0.25 = 59.25, and 18:00 on the last day of 1969 is 364.75. 00:30+01:00 on 1 January 2021 is
// 23:30 UTC on the last day of leap year 2020, hence 365 + 23.5/24.
INSTANTIATE_TEST_SUITE_P(
    Table, DayOfYear,
    ::testing::Values(
        DayOfYearCase{{"NewYear"}, "2021-01-01T00:00", 0},
        DayOfYearCase{{"NoonOfFebruaryFirst"}, "2021-02-01T12:00", 31.5},
        DayOfYearCase{{"LeapDay"}, "2020-02-29T06:00", 59.25},
        DayOfYearCase{{"LastHourOfALeapYear"}, "2020-12-31T23:00",
                      365 + 23.0 / 24},
        DayOfYearCase{{"BeforeTheEpoch"}, "1969-12-31T18:00", 364.75},
        DayOfYearCase{{"OffsetCountsInUtc"}, "2021-01-01T00:30+01:00",
                      365 + 23.5 / 24}),
    CaseName());

struct WrittenCase : NamedCase {
  const char* text;
  TimeZoning zoning;
  const char* shown;  // formatWrittenTime: in its own offset, with it
};

class Written : public ::testing::TestWithParam<WrittenCase> {};

// Besides the instant, readWrittenTime keeps how the offset was written, and formatWrittenTime
// shows the wall time in that offset again. The instant must still equal what parseTime gives for
// the same text.
TEST_P(Written, KeepsHowItWasWritten) {
  const auto time = readWrittenTime(GetParam().text);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->zoning, GetParam().zoning);
  EXPECT_EQ(formatWrittenTime(*time), GetParam().shown);
  EXPECT_EQ(time->time, parseTime(GetParam().text));
}

// A zero offset written as -00:00 is classed as UTC and shown as Z. Other offsets are shown as
// hh:mm, so +0530 becomes +05:30 and -01 becomes -01:00, and written seconds are kept.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Written,
    ::testing::Values(
        WrittenCase{{"None"}, "2021-06-01 05:00", TimeZoning::local,
                    "2021-06-01T05:00"},
        WrittenCase{{"Zulu"}, "2021-06-01T05:00Z", TimeZoning::utc,
                    "2021-06-01T05:00Z"},
        WrittenCase{{"ZeroOffset"}, "2021-06-01T05:00-00:00", TimeZoning::utc,
                    "2021-06-01T05:00Z"},
        WrittenCase{{"East"}, "2021-06-01T05:00+0530", TimeZoning::offset,
                    "2021-06-01T05:00+05:30"},
        WrittenCase{{"WestAcrossMidnight"}, "2021-06-01T00:30:15-01",
                    TimeZoning::offset, "2021-06-01T00:30:15-01:00"}),
    CaseName());

}  // namespace
}  // namespace tamru
