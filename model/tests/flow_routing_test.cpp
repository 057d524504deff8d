#include "flow_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// --- Runs without steps ---

struct CountCase : NamedCase {
  std::int32_t n;
};

class NoSteps : public ::testing::TestWithParam<CountCase> {};

// Runoff at entry 0 must not be convolved; the reservoirs still set their
// first outflow, from the zero runoff.
TEST_P(NoSteps, OnlySetsTheFirstReservoirOutflows) {
  ModelState s;
  s.par[groundwaterRecession] = 0.5;
  s.par[interflowRecession] = 0.5;
  s.RS[0] = 10;
  s.RIMP[0] = 10;
  s.Qrss[0] = untouched;
  s.Qrg[0] = untouched;
  routeFlows(s, GetParam().n);
  expectZeroExcept("Qrs", s.Qrs, {});
  expectZeroExcept("Qrss", s.Qrss, {});
  expectZeroExcept("Qrg", s.Qrg, {});
}

INSTANTIATE_TEST_SUITE_P(Table, NoSteps,
                         ::testing::Values(CountCase{"Zero", 0},
                                           CountCase{"Negative", -3}),
                         CaseName());

// --- Surface routing through the unit hydrograph ---

struct PulseCase : NamedCase {
  std::int32_t n;
  std::size_t pulseStep;
};

class SinglePulse : public ::testing::TestWithParam<PulseCase> {};

// Surface 1 and impervious 0.3 mm in one step. For 1.3 mm, multiplying by
// the ordinate before dividing by 10 differs from scaling the ordinate first
// at three lags.
TEST_P(SinglePulse, SpreadsOverTheSixteenFollowingSteps) {
  const PulseCase& c = GetParam();
  ModelState s(c.n);
  s.RS[c.pulseStep] = 1;
  s.RIMP[c.pulseStep] = 0.3;
  routeFlows(s, c.n);
  const double depth = 1 + 0.3;
  for (std::size_t m = 0; m < s.Qrs.size(); ++m) {
    const bool reached = m >= c.pulseStep && m - c.pulseStep < UH.size();
    const double expected = reached ? (depth * UH[m - c.pulseStep]) / 10 : 0;
    EXPECT_SAME(s.Qrs[m], expected) << "Qrs[" << m << "]";
  }
  // No interflow or groundwater: the outlet flow is the surface flow, and
  // the part of the response after the last step never reaches it.
  for (std::size_t i = 0; i < static_cast<std::size_t>(c.n); ++i) {
    EXPECT_SAME(totalFlow(s, i), s.Qrs[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SinglePulse,
                         ::testing::Values(PulseCase{"OnlyStep", 1, 0},
                                           PulseCase{"WithinRun", 30, 3},
                                           PulseCase{"LastStep", 5, 4},
                                           PulseCase{"LastStepOfLongRun", 3000,
                                                     2999}),
                         CaseName());

// Where the responses of several steps overlap they are added in step
// order; for these depths adding in the reverse order rounds differently.
TEST(SurfaceRouting, OverlappingResponsesAddInStepOrder) {
  ModelState s;
  const double depths[] = {0.7, 0.3, 5.1};
  for (std::size_t i = 0; i < 3; ++i) s.RS[i] = depths[i];
  routeFlows(s, 3);
  int reverseDiffers = 0;
  for (std::size_t m = 0; m < 3 + UH.size(); ++m) {
    double inOrder = 0, reversed = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      if (m >= i && m - i < UH.size()) {
        inOrder = ((depths[i] * UH[m - i]) / 10) + inOrder;
      }
      const std::size_t r = 2 - i;
      if (m >= r && m - r < UH.size()) {
        reversed = ((depths[r] * UH[m - r]) / 10) + reversed;
      }
    }
    reverseDiffers += inOrder != reversed;
    EXPECT_SAME(s.Qrs[m], inOrder) << "Qrs[" << m << "]";
  }
  ASSERT_GT(reverseDiffers, 0);
}

// --- Linear reservoirs ---

// One reservoir: its runoff and outflow series and its recession parameter,
// with those of the other reservoir, which must have no effect on it.
struct Reservoir : NamedCase {
  std::vector<double> ModelState::*runoff;
  std::vector<double> ModelState::*outflow;
  Parameter recession;
  std::vector<double> ModelState::*otherRunoff;
  Parameter otherRecession;
};

class ReservoirRouting : public ::testing::TestWithParam<Reservoir> {
 protected:
  // Routes n steps with the given runoff depths in this reservoir and 9 mm
  // in every step of the other.
  void route(double recession, double otherRecession,
             std::initializer_list<double> depths, std::int32_t n) {
    const Reservoir& r = GetParam();
    s.par[r.recession] = recession;
    s.par[r.otherRecession] = otherRecession;
    std::size_t i = 0;
    for (double depth : depths) {
      (s.*r.runoff)[i] = depth;
      (s.*r.otherRunoff)[i] = 9;
      ++i;
    }
    routeFlows(s, n);
  }
  const std::vector<double>& outflow() const { return s.*GetParam().outflow; }

  ModelState s;
};

// Each step's outflow is its own runoff converted to m³/s; runoff at entry
// n and beyond is not read.
TEST_P(ReservoirRouting, RecessionZeroPassesEachStepAlone) {
  route(0, 0.5, {3.6, 0, 7.2, 1.8, 9}, 4);
  EXPECT_SAME(outflow()[0], (3.6 * catchmentArea) / 3.6);
  EXPECT_SAME(outflow()[1], 0.0);
  EXPECT_SAME(outflow()[2], (7.2 * catchmentArea) / 3.6);
  EXPECT_SAME(outflow()[3], (1.8 * catchmentArea) / 3.6);
  expectZeroExcept("outflow", outflow(), {0, 1, 2, 3});
}

TEST_P(ReservoirRouting, RecessionOneHoldsEverything) {
  route(1, 0, {5, 1000, 0.1}, 3);
  expectZeroExcept("outflow", outflow(), {});
}

TEST_P(ReservoirRouting, OutflowHalvesEachStepWithoutRunoff) {
  route(0.5, 0, {2, 0, 0, 0, 0, 0}, 6);
  const double first = catchmentArea / 3.6;  // (0.5 * 2) mm
  for (int i = 0; i < 6; ++i) {
    EXPECT_SAME(outflow()[i], std::ldexp(first, -i)) << "step " << i;
  }
}

// The inflow is formed factor by factor; the folded conversion factor
// catchmentArea / 3.6 gives another last bit for this depth.
TEST_P(ReservoirRouting, InflowIsConvertedInWrittenOrder) {
  route(0.3, 0, {3.7}, 1);
  const double expected = ((((1 - 0.3) * 3.7) * catchmentArea) / 3.6) / 1.0;
  ASSERT_NE(expected, ((1 - 0.3) * 3.7) * (catchmentArea / 3.6));
  EXPECT_SAME(outflow()[0], expected);
}

// Interflow recedes with the last parameter, groundwater with the one
// before it, although the outflow rates come interflow first.
INSTANTIATE_TEST_SUITE_P(
    Table, ReservoirRouting,
    ::testing::Values(Reservoir{"Interflow", &ModelState::RSS,
                                &ModelState::Qrss, interflowRecession,
                                &ModelState::RG, groundwaterRecession},
                      Reservoir{"Groundwater", &ModelState::RG,
                                &ModelState::Qrg, groundwaterRecession,
                                &ModelState::RSS, interflowRecession}),
    CaseName());

// --- Outlet flow ---

struct TotalCase : NamedCase {
  double surface, interflow, groundwater;
  double total;
};

class OutletFlow : public ::testing::TestWithParam<TotalCase> {};

// 1e16 + 1 rounds back to 1e16, so each case tells one grouping apart.
TEST_P(OutletFlow, AddsSurfaceAndInterflowBeforeGroundwater) {
  const TotalCase& c = GetParam();
  ModelState s;
  s.Qrs[2] = c.surface;
  s.Qrss[2] = c.interflow;
  s.Qrg[2] = c.groundwater;
  EXPECT_SAME(totalFlow(s, 2), c.total);
  EXPECT_SAME(s.Q[2], c.total);
  expectZeroExcept("Q", s.Q, {2});
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutletFlow,
    ::testing::Values(
        TotalCase{"NotInterflowWithGroundwaterFirst", 1, 1e16, -1e16, 0},
        TotalCase{"NotSurfaceWithGroundwaterFirst", -1e16, 1e16, 1, 1}),
    CaseName());

}  // namespace
}  // namespace model_test
}  // namespace tamru
