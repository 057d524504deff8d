#include "core/jobs/score_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/jobs/tests/request_refusal.h"

namespace tamru {
namespace fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const Parameters example = {0.2,  0.05, 20,  70,  30,  1.2,  0.8,
                            0.25, 30,   1.5, 0.7, 0.2, 0.98, 0.8};

// A request over five hours of rain, every step scored; what a case
// spoils is set before the record points at the values.
struct ScoreInputs {
  std::vector<double> P{0, 12.5, 3, 0, 0};
  std::vector<double> E0{0.1, 0.1, 0.1, 0.1, 0.1};
  std::vector<double> observed{3, 6, 40, 30, -999};
  ScoreRequest request{{}, builtInCatchment(), example, {0, 4}};

  const ScoreRequest& ready() {
    request.record = {P.data(), E0.data(), observed.data(), P.size()};
    return request;
  }
};

using RefusalCase = SpoiltRequest<ScoreInputs>;

class ScoreRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScoreRefusals, NameTheProblem) {
  EXPECT_EQ(
      refusalOf(GetParam(),
                [](const ScoreRequest& request) { scoreParameters(request); }),
      GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](ScoreInputs&) {}, ""},
        RefusalCase{{"LastStepOnly"},
                    [](ScoreInputs& in) {
                      in.request.period = {3, 3};
                    },
                    ""},
        RefusalCase{{"NaNRain"},
                    [](ScoreInputs& in) { in.P[4] = nan; },
                    "the precipitation of step 5 is nan: it must be a "
                    "finite depth, 0 or more"},
        RefusalCase{{"NegativeEvaporation"},
                    [](ScoreInputs& in) { in.E0[0] = -0.1; },
                    "the evaporation of step 1 is -0.1: it must be a "
                    "finite depth, 0 or more"},
        RefusalCase{{"PeriodPastTheEnd"},
                    [](ScoreInputs& in) {
                      in.request.period = {2, 5};
                    },
                    "the scored period, steps 3 to 6, does not lie in the "
                    "series of 5 steps"},
        RefusalCase{{"FirstAfterLast"},
                    [](ScoreInputs& in) {
                      in.request.period = {3, 2};
                    },
                    "the scored period, steps 4 to 3, does not lie in the "
                    "series of 5 steps"},
        RefusalCase{{"NoOrdinate"},
                    [](ScoreInputs& in) {
                      in.request.catchment.unitHydrograph.clear();
                    },
                    "the catchment's unit hydrograph has no ordinate"},
        RefusalCase{{"InfiniteOrdinate"},
                    [](ScoreInputs& in) {
                      in.request.catchment.unitHydrograph[1] = inf;
                    },
                    "ordinate 2 of the catchment's unit hydrograph is inf: "
                    "it must be finite, 0 or more"},
        RefusalCase{{"NegativeOrdinate"},
                    [](ScoreInputs& in) {
                      in.request.catchment.unitHydrograph[1] = -2;
                    },
                    "ordinate 2 of the catchment's unit hydrograph is -2: "
                    "it must be finite, 0 or more"},
        RefusalCase{{"ParameterOutsideItsDomain"},
                    [](ScoreInputs& in) {
                      in.request.parameters[0] = 1.0;
                    },
                    "the parameters: imperviousFraction 1 is outside its "
                    "domain [0, 1)"},
        RefusalCase{{"NoArea"},
                    [](ScoreInputs& in) { in.request.catchment.area = 0; },
                    "the catchment's area is 0 km²: it must be finite and "
                    "above 0"},
        RefusalCase{{"NaNArea"},
                    [](ScoreInputs& in) { in.request.catchment.area = nan; },
                    "the catchment's area is nan km²: it must be finite "
                    "and above 0"}),
    case_table::CaseName());

// The warm-up runs but is neither scored nor balanced; the missing
// observation is counted, not scored.
TEST(ScoreJob, ScoresAndBalancesOnlyThePeriod) {
  ScoreInputs inputs;
  inputs.request.period = {1, 4};
  const PeriodScores scores = scoreParameters(inputs.ready());
  EXPECT_EQ(scores.period.first, 1u);
  EXPECT_EQ(scores.period.last, 4u);
  EXPECT_EQ(scores.report.periodSteps, 4u);
  EXPECT_EQ(scores.report.presentObservations, 3u);
  EXPECT_EQ(scores.balance.steps, 4u);
  EXPECT_EQ(scores.balance.missingObservations(), 1u);
  EXPECT_EQ(scores.balance.precipitation, 12.5 + 3);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
