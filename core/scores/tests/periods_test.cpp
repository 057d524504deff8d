#include "core/scores/periods.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

constexpr std::nullopt_t none = std::nullopt;

// --- Default warm-up: half the series up to two years, then a year ---

class DefaultWarmup
    : public ::testing::TestWithParam<std::pair<std::size_t, std::size_t>> {};

TEST_P(DefaultWarmup, IsHalfTheSeriesUpToAYear) {
  EXPECT_EQ(defaultWarmup(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, DefaultWarmup,
    ::testing::Values(std::make_pair(0, 0), std::make_pair(1, 0),
                      std::make_pair(2, 1), std::make_pair(3, 1),
                      std::make_pair(17519, 8759), std::make_pair(17520, 8760),
                      std::make_pair(17521, 8760),
                      std::make_pair(1000000, 8760)));

// --- Periods chosen from what the user gave (steps counted from 1) ---

struct PeriodCase : NamedCase {
  std::size_t steps;
  std::optional<std::size_t> warmup;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  Period expected;  // 0-based
};

class ChosenPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(ChosenPeriod, IsTheExpectedSteps) {
  const PeriodCase& c = GetParam();
  const Period period = choosePeriod(c.steps, c.warmup, c.first, c.last);
  EXPECT_EQ(period.first, c.expected.first);
  EXPECT_EQ(period.last, c.expected.last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChosenPeriod,
    ::testing::Values(
        PeriodCase{{"DefaultWarmupOfAShortSeries"},
                   1008,
                   none,
                   none,
                   none,
                   {504, 1007}},
        PeriodCase{{"DefaultWarmupOfALongSeries"},
                   17521,
                   none,
                   none,
                   none,
                   {8760, 17520}},
        PeriodCase{{"OneStepHasNoWarmup"}, 1, none, none, none, {0, 0}},
        PeriodCase{{"DefaultWarmupThenLastStep"}, 10, none, none, 6, {5, 5}},
        PeriodCase{{"NoWarmup"}, 10, 0, none, none, {0, 9}},
        PeriodCase{{"WarmupLeavesOneStep"}, 10, 9, none, none, {9, 9}},
        PeriodCase{{"WarmupAndLastStep"}, 10, 2, none, 8, {2, 7}},
        PeriodCase{{"FirstStep"}, 10, none, 3, none, {2, 9}},
        PeriodCase{{"FirstAndLastStepOne"}, 10, none, 1, 1, {0, 0}},
        PeriodCase{{"FirstAndLastStepTheLast"}, 10, none, 10, 10, {9, 9}}),
    CaseName());

struct PeriodErrorCase : NamedCase {
  std::size_t steps;
  std::optional<std::size_t> warmup;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  const char* message;
};

class RefusedPeriod : public ::testing::TestWithParam<PeriodErrorCase> {};

TEST_P(RefusedPeriod, SaysWhy) {
  const PeriodErrorCase& c = GetParam();
  try {
    choosePeriod(c.steps, c.warmup, c.first, c.last);
    ADD_FAILURE() << "no error";
  } catch (const PeriodError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
}

constexpr std::size_t most = std::numeric_limits<std::size_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPeriod,
    ::testing::Values(
        PeriodErrorCase{
            {"NoStep"}, 0, 0, none, none, "the forcing has no step to score"},
        PeriodErrorCase{{"WarmupAndFirstStep"},
                        10,
                        0,
                        1,
                        none,
                        "give a warm-up or the period's first step, not both: "
                        "the warm-up is every step before the first"},
        // Checked before the steps themselves.
        PeriodErrorCase{{"WarmupAndFirstStepBeforeALastStepOutside"},
                        10,
                        1,
                        2,
                        11,
                        "give a warm-up or the period's first step, not both: "
                        "the warm-up is every step before the first"},
        PeriodErrorCase{{"LastStepZero"},
                        10,
                        none,
                        none,
                        0,
                        "the last step 0 is outside the series of 10 steps"},
        PeriodErrorCase{{"LastStepBeyond"},
                        10,
                        none,
                        1,
                        11,
                        "the last step 11 is outside the series of 10 steps"},
        PeriodErrorCase{{"FirstStepZero"},
                        10,
                        none,
                        0,
                        none,
                        "the first step 0 is outside the series of 10 steps"},
        PeriodErrorCase{{"FirstStepBeyond"},
                        10,
                        none,
                        11,
                        none,
                        "the first step 11 is outside the series of 10 steps"},
        PeriodErrorCase{{"FirstAfterLast"},
                        10,
                        none,
                        6,
                        5,
                        "the first step 6 leaves nothing to score before the "
                        "last step 5"},
        PeriodErrorCase{{"WarmupAsLongAsTheSeries"},
                        10,
                        10,
                        none,
                        none,
                        "a warm-up of 10 steps leaves nothing to score before "
                        "the last step 10"},
        PeriodErrorCase{{"WarmupUpToTheLastStep"},
                        10,
                        4,
                        none,
                        4,
                        "a warm-up of 4 steps leaves nothing to score before "
                        "the last step 4"},
        PeriodErrorCase{{"DefaultWarmupUpToTheLastStep"},
                        10,
                        none,
                        none,
                        5,
                        "a warm-up of 5 steps leaves nothing to score before "
                        "the last step 5"},
        // One more step than the largest warm-up would wrap around to 0.
        PeriodErrorCase{{"LargestWarmup"},
                        10,
                        most,
                        none,
                        none,
                        "a warm-up of 18446744073709551615 steps leaves "
                        "nothing to score before the last step 10"}),
    CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
