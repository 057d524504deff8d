#include "core/jobs/water_balance.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/scores/scores.h"
#include "model/model_run.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// A catchment of 3.6 km², where 1 m³/s for an hour is 1 mm, without
// surface runoff; full tension layers (8 + 16 + 8 mm) and 16 mm of free
// water draining by a quarter an hour: dry, the discharge is 8, 4, 2, 1.
const Catchment handCatchment{3.6, {0}};
const Parameters handParameters = {0,   1,  8, 16,  8,    1, 0.9,
                                   0.1, 16, 1, 0.5, 0.25, 0, 0.5};

struct BalanceCase : NamedCase {
  std::vector<double> P, E0, observed;
  Parameters parameters;
  Period period;
  std::size_t observedSteps;
  double precipitation, potentialEvaporation, simulated, storageChange,
      observedDischarge, simulatedOnObserved, precipitationOnObserved;
};

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

class Balance : public ::testing::TestWithParam<BalanceCase> {};

// The totals of a balance in mm, in the order of BalanceCase's columns.
std::array<double, 7> totalsOf(const WaterBalance& b) {
  return {b.precipitation,     b.potentialEvaporation, b.simulatedDischarge,
          b.storageChange,     b.observedDischarge,    b.simulatedOnObserved,
          b.precipitationOnObserved};
}

TEST_P(Balance, AddsUpThePeriod) {
  const BalanceCase& c = GetParam();
  const Record record{c.P.data(), c.E0.data(), c.observed.data(), c.P.size()};
  const WaterBalance b =
      waterBalance(c.parameters, record, handCatchment, c.period);
  EXPECT_EQ(b.steps, c.period.last - c.period.first + 1);
  EXPECT_EQ(b.observedSteps, c.observedSteps);
  EXPECT_EQ(b.missingObservations(), b.steps - c.observedSteps);
  const std::array<double, 7> actual = totalsOf(b);
  const std::array<double, 7> expected = {
      c.precipitation,     c.potentialEvaporation, c.simulated,
      c.storageChange,     c.observedDischarge,    c.simulatedOnObserved,
      c.precipitationOnObserved};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    if (!std::isnan(expected[k])) {
      EXPECT_NEAR(actual[k], expected[k], 1e-12);
    }
  }
}

Parameters withoutInterflowLag() {
  Parameters p = handParameters;
  p[13] = 0;  // interflow recession: what drains leaves at once
  return p;
}

// Columns: P, E0, observed, parameters, period, observed steps; then P,
// potential evaporation, simulated discharge, change in storage, observed
// discharge, simulated and P on the observed steps (mm); unknown where the
// model's own numbers are not worked out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Balance,
    ::testing::Values(
        // The free water goes from 16 to 16 / 4^4 mm; 0.9375 mm of what it
        // gave is still in the interflow's recession at the end.
        BalanceCase{{"DryWithAGap"}, {0, 0, 0, 0}, {0, 0, 0, 0}, {16, 8, -999, 2},
                    handParameters, {0, 3}, 3,
                    0, 0, 15, 16.0 / 256 - 16, 26, 13, 0},
        // After a warm-up of one step the storage starts at 4 mm.
        BalanceCase{{"AfterAWarmUp"}, {0, 0, 0, 0}, {0, 0, 0, 0}, {16, 8, -999, 2},
                    handParameters, {1, 3}, 2,
                    0, 0, 7, 16.0 / 256 - 4, 10, 5, 0},
        // Without lag, every millimetre the storages lose is discharge.
        BalanceCase{{"NothingLost"}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1},
                    withoutInterflowLag(), {0, 3}, 4,
                    0, 0, 16 - 16.0 / 256, 16.0 / 256 - 16, 4, 16 - 16.0 / 256, 0},
        // Potential evaporation is evaporationFactor (0.9) times the pan's;
        // P of the missing steps is left out beside their discharge.
        BalanceCase{{"RainAndEvaporation"}, {1, 2, 4, 8}, {1, 1, 2, 0}, {1, unknown, 1, 1},
                    handParameters, {0, 3}, 3,
                    15, 0.9 * 4, unknown, unknown, 3, unknown, 13}),
    CaseName());
// clang-format on

TEST(Balance, RunoffRatiosAreDischargeOverPrecipitation) {
  const std::vector<double> P = {1, 2, 4, 8}, E0 = {0, 0, 0, 0},
                            observed = {3, -1, 2, 2};
  const Record record{P.data(), E0.data(), observed.data(), P.size()};
  const WaterBalance b =
      waterBalance(handParameters, record, handCatchment, {0, 3});
  EXPECT_EQ(b.observedRunoffRatio(), 7 / 13.0);
  EXPECT_EQ(b.simulatedRunoffRatio(), b.simulatedDischarge / 15);
  EXPECT_EQ(b.simulatedRunoffRatioOnObserved(), b.simulatedOnObserved / 13);
}

TEST(Balance, OneCubicMetreASecondForAnHourOverTheBuiltInCatchment) {
  EXPECT_NEAR(stepDischargeDepth(1, 51.47), 3600 / 51.47e3, 1e-17);
  EXPECT_EQ(stepDischargeDepth(2, 3.6), 2);
}

TEST(Balance, OfStepsOutsideTheRecordIsRefused) {
  const std::vector<double> zeros(4, 0);
  const Record record{zeros.data(), zeros.data(), zeros.data(), 4};
  for (const Period period : {Period{0, 4}, Period{3, 2}}) {
    EXPECT_THROW(waterBalance(handParameters, record, handCatchment, period),
                 std::invalid_argument);
  }
}

// --- Long records: the balance from the model's compiled loop ---

// The balance of period added up step by step from a run fed one step at a
// time, the way the balance is defined.
WaterBalance steppedBalance(const Parameters& par, const Record& record,
                            const SnowParameters& snow, Period period) {
  ModelRun run = record.snow() ? ModelRun(par, snow) : ModelRun(par);
  const auto storage = [&run, &record] {
    const ModelState& s = run.state();
    return record.snow() ? ((s.W + s.S) + s.snowSolid) + s.snowLiquid
                         : s.W + s.S;
  };
  WaterBalance b;
  b.steps = period.last - period.first + 1;
  double before = 0;
  for (std::size_t i = 0; i <= period.last; ++i) {
    if (i == period.first) before = storage();
    const double Q = run.advance(stepForcing(record.P, record.E0, record.air, i));
    if (i < period.first) continue;
    const ModelState& s = run.state();
    const double depth = stepDischargeDepth(Q, catchmentArea);
    const double received =
        record.snow() ? s.rainfall + s.snowfall : record.P[i];
    b.precipitation += received;
    b.potentialEvaporation += s.potentialEvaporation;
    b.simulatedDischarge += depth;
    if (isObservation(record.observed[i])) {
      ++b.observedSteps;
      b.observedDischarge += stepDischargeDepth(record.observed[i], catchmentArea);
      b.simulatedOnObserved += depth;
      b.precipitationOnObserved += received;
    }
  }
  b.storageChange = storage() - before;
  return b;
}

void expectSameBalance(const WaterBalance& actual, const WaterBalance& expected) {
  EXPECT_EQ(actual.steps, expected.steps);
  EXPECT_EQ(actual.observedSteps, expected.observedSteps);
  EXPECT_EQ(totalsOf(actual), totalsOf(expected));
}

// Periods that start and end on the first and last steps, at and around
// the thousands of steps the run takes in one call, inside one another and
// overlapping, and a single step: every balance has the bits of the one
// added up step by step, with and without snow, and the discharge those of
// the run alone.
TEST(LongRecord, BalancesHaveTheBitsOfTheRunFedStepByStep) {
  constexpr std::size_t n = 10000;
  std::vector<double> P(n), E0(n), observed(n), T(n);
  for (std::size_t i = 0; i < n; ++i) {
    P[i] = i % 37 < 4 ? 0.7 * static_cast<double>(i * 7 % 11) : 0;
    E0[i] = i % 24 >= 8 && i % 24 < 18 ? 0.25 : 0.02;
    observed[i] = i % 5 == 0 ? -999 : 0.1 * static_cast<double>(i % 13);
    T[i] = 4 * std::sin(static_cast<double>(i) / 500) - 1;
  }
  const std::vector<Period> periods = {{0, n - 1},   {0, 4095},   {4095, 4096},
                                       {4096, 8191}, {100, 9000}, {8191, 8191},
                                       {5000, n - 1}, {n - 1, n - 1}};
  const Parameters par = {0.02, 0.6, 20,  80, 40,  0.3, 0.9,
                          0.1,  25,  1.2, 0.3, 0.1, 0.98, 0.7};
  const SnowParameters snow = {-0.5, 1, 1.1, 3, 0.2, 0.05, 0.1};
  for (const bool withSnow : {false, true}) {
    SCOPED_TRACE(withSnow ? "snow" : "no snow");
    Record record{P.data(), E0.data(), observed.data(), n};
    if (withSnow) record.air = AirTemperature{T.data(), nullptr};
    const BalancedRun run =
        runWithBalances(par, record, builtInCatchment(), periods, snow);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      SCOPED_TRACE(p);
      expectSameBalance(run.balances[p],
                        steppedBalance(par, record, snow, periods[p]));
    }
    std::vector<double> alone(n);
    ModelSeries out;
    out.discharge = alone.data();
    if (withSnow) {
      runModel(par, SnowRun{snow, record.air}, P.data(), E0.data(), n, out);
    } else {
      runModel(par, P.data(), E0.data(), n, out);
    }
    EXPECT_EQ(run.discharge, alone);
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
