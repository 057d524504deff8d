#include "model/flow_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// Runoff depths (mm) of one step.
struct StepRunoff {
  double RS = 0, RIMP = 0, RSS = 0, RG = 0;
};

// The discharges of the steps routed, in step order.
struct Discharges {
  std::vector<double> Qrs, Qrss, Qrg, Q;
};

// Feeds the steps to the routing one by one, as a run does, and collects the
// discharges of each.
Discharges routeSteps(ModelState& s, const std::vector<StepRunoff>& steps) {
  Discharges d;
  for (const StepRunoff& step : steps) {
    s.RS = step.RS;
    s.RIMP = step.RIMP;
    s.RSS = step.RSS;
    s.RG = step.RG;
    routeStep(s);
    d.Qrs.push_back(s.Qrs);
    d.Qrss.push_back(s.Qrss);
    d.Qrg.push_back(s.Qrg);
    d.Q.push_back(totalFlow(s));
  }
  return d;
}

// --- Surface routing through the unit hydrograph ---

struct PulseCase : NamedCase {
  std::size_t n;
  std::size_t pulseStep;
};

class SinglePulse : public ::testing::TestWithParam<PulseCase> {};

// Surface 1 and impervious 0.3 mm in one step of a run of n steps, followed
// by as many steps as the unit hydrograph has ordinates, so that the part of
// the response beyond step n shows too. For 1.3 mm, multiplying by the
// ordinate before dividing by 10 differs from scaling the ordinate first at
// three lags.
TEST_P(SinglePulse, SpreadsOverTheSixteenFollowingSteps) {
  const PulseCase& c = GetParam();
  ModelState s;
  std::vector<StepRunoff> steps(c.n + UH.size());
  steps[c.pulseStep].RS = 1;
  steps[c.pulseStep].RIMP = 0.3;
  const Discharges d = routeSteps(s, steps);
  expectPulseResponse(d.Qrs, 1 + 0.3, s.catchment->unitHydrograph, c.pulseStep);
  // No interflow or groundwater: the outlet flow is the surface flow.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_SAME(d.Q[i], d.Qrs[i]) << "step " << i;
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
  std::vector<StepRunoff> steps(3 + UH.size());
  for (std::size_t i = 0; i < 3; ++i) steps[i].RS = depths[i];
  const Discharges d = routeSteps(s, steps);
  int reverseDiffers = 0;
  for (std::size_t m = 0; m < steps.size(); ++m) {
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
    EXPECT_SAME(d.Qrs[m], inOrder) << "Qrs[" << m << "]";
  }
  ASSERT_GT(reverseDiffers, 0);
}

struct UnboundedCase : NamedCase {
  double depth;
  // Discharge at a lag with an ordinate of 0 (lags 0 and 16) and at one
  // with a positive ordinate.
  double atZeroOrdinate, atPositiveOrdinate;
};

class UnboundedSurfaceRunoff : public ::testing::TestWithParam<UnboundedCase> {
};

// An infinite or NaN depth passes into the discharges like any other
// number (an infinite one times a zero ordinate is NaN), for the steps it
// reaches only: a later step starts from 0 again.
TEST_P(UnboundedSurfaceRunoff, ReachesOnlyTheStepsOfItsResponse) {
  const UnboundedCase& c = GetParam();
  ModelState s;
  std::vector<StepRunoff> steps(2 + UH.size() + 3);
  steps[2].RS = c.depth;
  steps[2 + UH.size()].RS = 10;  // the step right after the response
  const Discharges d = routeSteps(s, steps);
  for (std::size_t m = 0; m < steps.size(); ++m) {
    double expected = 0;
    if (m == 2 || m == 2 + UH.size() - 1) {
      expected = c.atZeroOrdinate;
    } else if (m > 2 && m < 2 + UH.size()) {
      expected = c.atPositiveOrdinate;
    } else if (m >= 2 + UH.size()) {
      expected = (10 * UH[m - (2 + UH.size())]) / 10;
    }
    EXPECT_SAME(d.Qrs[m], expected) << "step " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnboundedSurfaceRunoff,
    ::testing::Values(UnboundedCase{"Infinite", inf, nan, inf},
                      UnboundedCase{"MinusInfinite", -inf, nan, -inf},
                      UnboundedCase{"NaN", nan, nan, nan}),
    CaseName());

struct NoRunoffCase : NamedCase {
  std::vector<double> unitHydrograph;
  double RS, RIMP;  // a sum of +0 or -0
  std::vector<double> Qrs;  // of a step with 2 mm, then of this step on
};

class StepWithoutSurfaceRunoff : public ::testing::TestWithParam<NoRunoffCase> {
};

// A step without surface or impervious runoff leaves the earlier steps'
// response as it is over finite ordinates, of either sign; over an
// infinite or NaN ordinate it adds 0 × inf = NaN at that lag.
TEST_P(StepWithoutSurfaceRunoff, AddsNothingOverFiniteOrdinates) {
  const NoRunoffCase& c = GetParam();
  const Catchment catchment{catchmentArea, c.unitHydrograph};
  ModelState s(catchment);
  std::vector<StepRunoff> steps(c.Qrs.size());
  steps[0].RS = 2;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    steps[i].RS = c.RS;
    steps[i].RIMP = c.RIMP;
  }
  const Discharges d = routeSteps(s, steps);
  for (std::size_t m = 0; m < c.Qrs.size(); ++m) {
    EXPECT_SAME(d.Qrs[m], c.Qrs[m]) << "step " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StepWithoutSurfaceRunoff,
    ::testing::Values(
        NoRunoffCase{"PositiveZero", {10, 5, 0}, 0, 0, {2, 1, 0, 0}},
        NoRunoffCase{"NegativeZero", {10, 5, 0}, -0.0, -0.0, {2, 1, 0, 0}},
        NoRunoffCase{"NegativeOrdinate", {10, -5, 0}, 0, 0, {2, -1, 0, 0}},
        NoRunoffCase{"InfiniteOrdinate", {10, 5, inf}, 0, 0, {2, 1, inf, nan}},
        NoRunoffCase{"NaNOrdinate", {nan, 5}, 0, 0, {nan, nan, nan}}),
    CaseName());

// --- Linear reservoirs ---

// One reservoir: its runoff and outflow and its recession parameter, with
// those of the other reservoir, which must have no effect on it.
struct Reservoir : NamedCase {
  ModelState::Values ModelState::*runoff;
  ModelState::Values ModelState::*outflow;
  Parameter recession;
  ModelState::Values ModelState::*otherRunoff;
  Parameter otherRecession;
};

class ReservoirRouting : public ::testing::TestWithParam<Reservoir> {
 protected:
  // Routes one step per depth with that runoff depth in this reservoir and
  // 9 mm in the other; returns this reservoir's outflow of every step.
  std::vector<double> route(double recession, double otherRecession,
                            std::initializer_list<double> depths) {
    const Reservoir& r = GetParam();
    s.par[r.recession] = recession;
    s.par[r.otherRecession] = otherRecession;
    std::vector<double> outflow;
    for (double depth : depths) {
      s.*r.runoff = depth;
      s.*r.otherRunoff = 9;
      routeStep(s);
      outflow.push_back(s.*r.outflow);
    }
    return outflow;
  }

  ModelState s;
};

// Each step's outflow is its own runoff converted to m³/s.
TEST_P(ReservoirRouting, RecessionZeroPassesEachStepAlone) {
  const std::vector<double> outflow = route(0, 0.5, {3.6, 0, 7.2, 1.8, 9});
  EXPECT_SAME(outflow[0], (3.6 * catchmentArea) / 3.6);
  EXPECT_SAME(outflow[1], 0.0);
  EXPECT_SAME(outflow[2], (7.2 * catchmentArea) / 3.6);
  EXPECT_SAME(outflow[3], (1.8 * catchmentArea) / 3.6);
  EXPECT_SAME(outflow[4], (9 * catchmentArea) / 3.6);
}

TEST_P(ReservoirRouting, RecessionOneHoldsEverything) {
  expectZeroExcept("outflow", route(1, 0, {5, 1000, 0.1}), {});
}

TEST_P(ReservoirRouting, OutflowHalvesEachStepWithoutRunoff) {
  const std::vector<double> outflow = route(0.5, 0, {2, 0, 0, 0, 0, 0});
  const double first = catchmentArea / 3.6;  // (0.5 * 2) mm
  for (int i = 0; i < 6; ++i) {
    EXPECT_SAME(outflow[i], std::ldexp(first, -i)) << "step " << i;
  }
}

// The inflow is formed factor by factor; the folded conversion factor
// catchmentArea / 3.6 gives another last bit for this depth.
TEST_P(ReservoirRouting, InflowIsConvertedInWrittenOrder) {
  const std::vector<double> outflow = route(0.3, 0, {3.7});
  const double expected = ((((1 - 0.3) * 3.7) * catchmentArea) / 3.6) / 1.0;
  ASSERT_NE(expected, ((1 - 0.3) * 3.7) * (catchmentArea / 3.6));
  EXPECT_SAME(outflow[0], expected);
}

// The first outflow is the inflow alone: with an infinite recession
// constant the recurrence from a previous outflow of 0 would be NaN.
// Later steps follow the recurrence: the inflow (1 − inf) × 2 is −inf, plus
// inf × −inf; a step without runoff has the inflow inf × 0, NaN.
TEST_P(ReservoirRouting, InfiniteRecessionStartsFromTheInflowAlone) {
  const std::vector<double> outflow = route(inf, 0, {2, 2, 0});
  EXPECT_SAME(outflow[0], -inf);
  EXPECT_SAME(outflow[1], -inf);
  EXPECT_SAME(outflow[2], nan);
}

// With −inf the inflow is +inf and the recurrence adds −inf × inf.
TEST_P(ReservoirRouting, MinusInfiniteRecessionIsUndefinedAfterTheFirstStep) {
  const std::vector<double> outflow = route(-inf, 0, {2, 2});
  EXPECT_SAME(outflow[0], inf);
  EXPECT_SAME(outflow[1], nan);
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
  s.Qrs = c.surface;
  s.Qrss = c.interflow;
  s.Qrg = c.groundwater;
  EXPECT_SAME(totalFlow(s), c.total);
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
