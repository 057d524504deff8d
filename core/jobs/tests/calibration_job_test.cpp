/*
 * Runs the whole calibration job, calibrate, on a fixture whose observations are the model's own
 * discharge for a known set of parameters. A table of spoilt requests checks that each bad setting
 * or datum is refused with its exact message before any run, with the settings checked ahead of
 * the data. Further tests check a bound outside its parameter's domain, that the result's scores,
 * simulated series and provenance agree with scoring the best parameters again, and that a stop
 * asked for at once leaves no parameters. The fixture's ready() points the record at the vectors
 * as they are then, so it is called after every change to them.
 */
#include "core/jobs/calibration_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/jobs/request_checks.h"
#include "core/jobs/tests/request_refusal.h"

namespace tamru {
namespace fit {
namespace {

// Long enough for both periods: validation over steps 50 to 199 and calibration over steps 200 to
// 399.
constexpr std::size_t hours = 400;

// Fourteen values whose simulation becomes the observations, so the search has parameters that fit
// the observations exactly.
const Parameters truth = {0.02, 0.6, 20,  60,  40,  0.3,  0.9,
                          0.1,  20,  1.2, 0.4, 0.1, 0.99, 0.8};

// Showers every two days and the model's own discharge for truth as the
// observations, every tenth one missing; a DDS search of 60 runs on one
// thread, calibrated on the second half, validated on the first.
struct CalibrationInputs {
  CalibrationInputs() : P(hours), E0(hours, 0.2), observed(hours) {
    for (std::size_t i = 0; i < hours; ++i) {
      // Rain falls in the first 6 steps of every 48, its depth cycling 1, 2, 3, 4 with i % 4: step
      // 0 gets 1, step 3 gets 4, and steps 6 to 47 get 0.
      P[i] = i % 48 < 6 ? static_cast<double>(1 + i % 4) : 0;
    }
    // No observations are passed (nullptr): only P and E0 drive the run whose discharge is copied
    // into observed.
    observed = simulateRecord(truth, {P.data(), E0.data(), nullptr, hours},
                              builtInCatchment());
    // -999 marks a missing value; steps 0, 10, 20 and so on lose theirs, which leaves both periods
    // nine in ten observed steps.
    for (std::size_t i = 0; i < hours; i += 10) observed[i] = -999;
    // Periods are first and last steps, both included and counted from 0; messages count from 1,
    // so this one reads as steps 201 to 400.
    request.calibration = {200, hours - 1};
    // The validation period is optional, so it is given as a Period written out.
    request.validation = Period{50, 199};
    request.objective = Objective::nse;
    request.settings.method = Method::dds;
    request.settings.budget = 60;
    request.threads = 1;
  }

  // Sets the record from the vectors' current data and size, after any spoiling of them, and gives
  // the request with it.
  const CalibrationRequest& ready() {
    request.record = {P.data(), E0.data(), observed.data(), P.size()};
    return request;
  }

  std::vector<double> P, E0, observed;
  CalibrationRequest request;
};

using RefusalCase = SpoiltRequest<CalibrationInputs>;

class CalibrationRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Each case spoils the inputs, then refusalOf runs calibrate on them; what it gives must equal the
// case's message, which the Sound case, left unchanged, has empty.
TEST_P(CalibrationRefusals, NameTheProblemBeforeAnyRun) {
  EXPECT_EQ(
      refusalOf(GetParam(),
                [](const CalibrationRequest& request) { calibrate(request); }),
      GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](CalibrationInputs&) {}, ""},
        RefusalCase{
            {"NoBudget"},
            [](CalibrationInputs& in) { in.request.settings.budget = 0; },
            "the budget must be from 1 to 1000000000, not 0"},
        RefusalCase{{"NoThread"},
                    [](CalibrationInputs& in) { in.request.threads = 0; },
                    "the number of threads must be from 1 to 1024, not 0"},
        // The settings come first, then the data.
        RefusalCase{{"NoBudgetAndNegativeRain"},
                    [](CalibrationInputs& in) {
                      // With both spoilt, only the budget is named, because the settings are
                      // checked before the data.
                      in.request.settings.budget = 0;
                      // Index 7 is step 8 in the message, since messages count steps from 1.
                      in.P[7] = -1;
                    },
                    "the budget must be from 1 to 1000000000, not 0"},
        RefusalCase{{"NegativeRain"},
                    [](CalibrationInputs& in) { in.P[7] = -1; },
                    "the precipitation of step 8 is -1: it must be a finite "
                    "depth, 0 or more"},
        RefusalCase{{"NoOrdinate"},
                    [](CalibrationInputs& in) {
                      // With no ordinate there is no unit hydrograph to route the runoff through.
                      in.request.catchment.unitHydrograph.clear();
                    },
                    "the catchment's unit hydrograph has no ordinate"},
        RefusalCase{
            {"BoundsUpsideDown"},
            [](CalibrationInputs& in) {
              // Parameter 3 is named lowerTensionCapacity in the message; its lower bound 60 lies
              // above its upper bound 5.
              in.request.bounds[3] = {60, 5};
            },
            "the lower bound of lowerTensionCapacity is above its upper "
            "bound"},
        RefusalCase{{"CalibrationPastTheEnd"},
                    [](CalibrationInputs& in) {
                      // The last step 400 is one past the end of 400 steps (0 to 399), shown as
                      // 201 to 401 in the message.
                      in.request.calibration = {200, hours};
                    },
                    "the calibration period, steps 201 to 401, does not lie "
                    "in the series of 400 steps"},
        RefusalCase{{"ValidationFirstAfterLast"},
                    [](CalibrationInputs& in) {
                      // A period whose first step comes after its last gets the same message as
                      // one that runs past the series.
                      in.request.validation = Period{100, 99};
                    },
                    "the validation period, steps 101 to 100, does not lie "
                    "in the series of 400 steps"},
        RefusalCase{{"NoObservation"},
                    [](CalibrationInputs& in) {
                      // From step 200 on every value is missing, which covers the whole
                      // calibration period.
                      std::fill(in.observed.begin() + 200, in.observed.end(),
                                -999.0);
                    },
                    "the calibration period has no observed discharge"},
        RefusalCase{{"NothingToSearch"},
                    [](CalibrationInputs& in) {
                      // With each lower bound equal to its upper bound, no parameter is left free
                      // to search.
                      for (std::size_t k = 0; k < parameterCount; ++k) {
                        in.request.bounds[k].upper =
                            in.request.bounds[k].lower;
                      }
                    },
                    "every parameter is fixed: nothing to search"}),
    case_table::CaseName());

TEST(CalibrationJob, RefusesABoundOutsideItsParametersDomain) {
  CalibrationInputs inputs;
  // A fraction cannot exceed 1, so the upper bound 1.5 lies outside the domain and calibrate
  // throws BoundsError.
  inputs.request.bounds[0] = {0.1, 1.5};  // a fraction of the area
  EXPECT_THROW(calibrate(inputs.ready()), BoundsError);
}

// What the result says of the best parameters is what scoring them gives:
// the right parameters, over the right periods, in the provenance too.
TEST(CalibrationJob, ScoresTheBestParametersOverBothPeriods) {
  CalibrationInputs inputs;
  // Parameter 0 is fixed at truth's value, so the best parameters must carry exactly 0.02 there.
  inputs.request.bounds[0] = {0.02, 0.02};
  inputs.request.threads = 2;
  // A start time for the first step, which has to come back unchanged in the provenance.
  inputs.request.start = TimePoint(Seconds(1609459200));
  const CalibrationRequest& request = inputs.ready();
  const CalibrationResult result = calibrate(request);

  ASSERT_TRUE(result.defined());
  ASSERT_TRUE(result.best.has_value());
  EXPECT_EQ((*result.best)[0], 0.02);
  EXPECT_EQ(result.threads, 2u);
  // A search that is not stopped spends the whole budget of 60 runs.
  EXPECT_EQ(result.search.evaluations, 60u);
  EXPECT_EQ(result.searched.size(), result.search.best.size());
  // Parameter 0 is fixed, so no entry of searched is 0.
  EXPECT_EQ(std::count(result.searched.begin(), result.searched.end(), 0u), 0);
  // The objective is NSE, so the best score is the calibration period's NSE.
  EXPECT_EQ(result.calibration->report.score(Statistic::nse).value,
            result.bestScore);
  // Scores the best parameters afresh over the validation period, to compare with what the job
  // reported for it.
  const PeriodScores validation = scoreParameters(
      {request.record, request.catchment, *result.best, *request.validation});
  ASSERT_TRUE(result.validation.has_value());
  EXPECT_EQ(result.validation->period.first, 50u);
  EXPECT_EQ(result.validation->report.score(Statistic::kge).value,
            validation.report.score(Statistic::kge).value);
  EXPECT_EQ(result.validation->balance.simulatedDischarge,
            validation.balance.simulatedDischarge);
  // The simulated series covers the whole record and comes from the best parameters, not from the
  // last run tried.
  EXPECT_EQ(result.simulated,
            simulateRecord(*result.best, request.record, request.catchment));

  // The provenance repeats the method, objective, counts, periods and start time that the result
  // and request carry.
  const Provenance& provenance = result.provenance;
  EXPECT_EQ(provenance.method, "dds");
  EXPECT_EQ(provenance.objective, "nse");
  EXPECT_EQ(provenance.evaluations, 60u);
  EXPECT_EQ(provenance.bestValue, result.bestScore);
  EXPECT_EQ(provenance.calibration.first, 200u);
  EXPECT_EQ(provenance.validation->last, 199u);
  EXPECT_EQ(provenance.firstStepTime, request.start);
  EXPECT_EQ(provenance.atBounds.size(), result.atBounds.size());
}

TEST(CalibrationJob, AStopBeforeTheFirstRunGivesNoParameters) {
  CalibrationInputs inputs;
  Observer observer;
  // Asks to stop before the first evaluation, so the search ends interrupted with no run, no best
  // point, and nothing to validate or simulate.
  observer.stopRequested = [] { return true; };
  const CalibrationResult result = calibrate(inputs.ready(), observer);
  EXPECT_EQ(result.search.reason, StopReason::interrupted);
  EXPECT_EQ(result.search.evaluations, 0u);
  EXPECT_FALSE(result.best.has_value());
  EXPECT_FALSE(result.defined());
  EXPECT_FALSE(result.validation.has_value());
  EXPECT_TRUE(result.simulated.empty());
  EXPECT_EQ(result.provenance.stopReason, "interrupted");
}

}  // namespace
}  // namespace fit
}  // namespace tamru
