#include "core/jobs/score_report_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "formats/hourly_time.h"

namespace tamru {
namespace fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ScoreReport reportOf(const std::vector<double>& observed,
                     const std::vector<double>& simulated,
                     Period period = {0, 4}) {
  return Scorer(observed.data(), observed.size(), period)
      .scores(simulated.data());
}

const std::vector<double> observed{1, 3, 2, 5, 4};
const std::vector<double> simulated{1.5, 2.5, 2, 4, 4.5};

// What the score lines of a report end with, and how many lines they are.
struct LinesCase {
  const char* name;
  std::vector<double> simulated;
  ReportScope scope;
  const char* askForAll;
  std::size_t lines;
  std::string last;
};

class ScoreLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ScoreLines, EndAsTheDoorAsks) {
  const LinesCase& c = GetParam();
  const std::string text =
      scoreLines(reportOf(observed, c.simulated), c.scope, c.askForAll);
  ASSERT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = linesOf(text);
  EXPECT_EQ(lines.size(), c.lines);
  EXPECT_EQ(lines.back(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreLines,
    ::testing::Values(
        LinesCase{"HeadlineNamesTheProgramsFlag", simulated,
                  ReportScope::headline, "--all", 11,
                  "  (and 16 more scores with --all)"},
        LinesCase{"HeadlineNamesThePythonArgument", simulated,
                  ReportScope::headline, "every=True", 11,
                  "  (and 16 more scores with every=True)"},
        LinesCase{"EveryScoreAsksForNothingMore", simulated, ReportScope::all,
                  "--all", scoreCount, "  gamma inverse     0.637569"},
        LinesCase{"NaNInThePeriodLeavesOneLine",
                  {1.5, nan, 2, 4, 4.5},
                  ReportScope::headline,
                  "--all",
                  1,
                  "  the simulation is not finite (NaN or infinite) in the "
                  "period: every score is undefined"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreLines, GiveTheReasonOfAnUndefinedScore) {
  const std::vector<double> constant{2, 2, 2, 2, 2};
  const std::vector<std::string> lines = linesOf(
      scoreLines(reportOf(constant, simulated), ReportScope::all, "--all"));
  EXPECT_EQ(lines[0],
            "  NSE              undefined: the observations are constant");
  EXPECT_EQ(lines[1],
            "  KGE              undefined: the observations are constant");
}

TEST(PeriodHeading, CountsFromOneAndDatesWhenItCan) {
  const std::vector<double> sparse{-999, 3, nan, 5, 4};
  const Period period{1, 4};
  const ScoreReport report = reportOf(sparse, simulated, period);
  EXPECT_EQ(periodHeading("period", period, report, std::nullopt),
            "period: steps 2 to 5 (4 steps after a warm-up of 1), 3 with an "
            "observation\n");
  EXPECT_EQ(periodHeading("validation", period, report,
                          parseTime("2021-06-01T00:00")),
            "validation: steps 2 to 5 (4 steps after a warm-up of 1), 3 with "
            "an observation; 2021-06-01T01:00 to 2021-06-01T04:00\n");
}

TEST(ValidationOverlapLine, NamesTheSharedStepsFromOne) {
  EXPECT_EQ(validationOverlapLine({504, 799}, {699, 899}),
            "note: the validation period shares steps 700 to 800 with the "
            "calibration period: its scores are no independent test\n");
  EXPECT_EQ(validationOverlapLine({504, 799}, {800, 899}), "");
  EXPECT_EQ(validationOverlapLine({504, 799}, {0, 504}),
            "note: the validation period shares steps 505 to 505 with the "
            "calibration period: its scores are no independent test\n");
  EXPECT_EQ(validationOverlapLine({504, 799}, {0, 503}), "");
}

TEST(WaterBalanceText, SaysWhyARatioIsMissing) {
  WaterBalance dry;
  dry.steps = 4;
  dry.observedSteps = 3;
  dry.simulatedDischarge = 0.25;
  dry.storageChange = -0.25;
  const std::vector<std::string> lines = linesOf(waterBalanceText(dry, 12.5));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "water balance, mm over the catchment's 12.5 km2:");
  EXPECT_EQ(lines[3],
            "  simulated discharge                 0.250  runoff "
            "ratio undefined (no precipitation)");
  EXPECT_EQ(lines[5],
            "  3 of the 4 steps have an observation (1 missing); "
            "on them:");
}

}  // namespace
}  // namespace fit
}  // namespace tamru
