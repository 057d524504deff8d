#include "core/jobs/water_balance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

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

TEST_P(Balance, AddsUpThePeriod) {
  const BalanceCase& c = GetParam();
  const Record record{c.P.data(), c.E0.data(), c.observed.data(), c.P.size()};
  const WaterBalance b =
      waterBalance(c.parameters, record, handCatchment, c.period);
  EXPECT_EQ(b.steps, c.period.last - c.period.first + 1);
  EXPECT_EQ(b.observedSteps, c.observedSteps);
  EXPECT_EQ(b.missingObservations(), b.steps - c.observedSteps);
  const std::pair<double, double> totals[] = {
      {b.precipitation, c.precipitation},
      {b.potentialEvaporation, c.potentialEvaporation},
      {b.simulatedDischarge, c.simulated},
      {b.storageChange, c.storageChange},
      {b.observedDischarge, c.observedDischarge},
      {b.simulatedOnObserved, c.simulatedOnObserved},
      {b.precipitationOnObserved, c.precipitationOnObserved}};
  for (std::size_t k = 0; k < std::size(totals); ++k) {
    SCOPED_TRACE(k);
    const auto& [actual, expected] = totals[k];
    if (!std::isnan(expected)) {
      EXPECT_NEAR(actual, expected, 1e-12);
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

}  // namespace
}  // namespace fit
}  // namespace tamru
