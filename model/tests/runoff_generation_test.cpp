#include "model/runoff_generation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// A state with the given layer capacities and every other parameter 0 until
// a test sets it; runs the current step with the given forcing.
class RunoffGeneration : public ::testing::Test {
 protected:
  void setCapacities(double upper, double lower, double deep) {
    setTensionCapacities(s, upper, lower, deep);
    deriveInitialState(s);
  }
  void setLayers(double upper, double lower, double deep) {
    s.upperTension = upper;
    s.lowerTension = lower;
    s.deepTension = deep;
  }
  void run(double P, double E0) {
    s.P = P;
    s.E0 = E0;
    generateRunoff(s);
  }
  void expectLayers(double upper, double lower, double deep) {
    EXPECT_SAME(s.upperTension, upper);
    EXPECT_SAME(s.lowerTension, lower);
    EXPECT_SAME(s.deepTension, deep);
  }

  ModelState s;
};

// --- Evaporation by layer ---

// At the wet threshold of the lower layer test 1 holds and test 2 does not;
// the two give results that differ in the last bit here.
constexpr double wetThreshold = 0.1 * 92.62;
constexpr double thresholdEvaporation = (3.1 * wetThreshold) / 92.62;
static_assert(thresholdEvaporation != 3.1 * 0.1,
              "the case must tell the lower-layer formulas apart");

// Test 3 with all three layers giving water; adding upper and deep first
// would give another last bit for the total.
constexpr double upperShare = 0.1 + 0.2;
constexpr double deepShare = ((9.7 - upperShare) * 0.5) - 0.3;
constexpr double threeLayerTotal = (0.3 + upperShare) + deepShare;
static_assert(threeLayerTotal != 0.3 + (upperShare + deepShare),
              "the case must tell the summation orders apart");

struct EvaporationCase : NamedCase {
  double upperTension, lowerTension, P, potentialEvaporation;
  double deepFactor, lowerCapacity;
  double upperEvaporation, lowerEvaporation, deepEvaporation;
  double actualEvaporation, netRainfall;
  double lowerAfter, deepAfter;
};

// Upper capacity 16, deep layer 10 of 20, evaporation factor 0.5; the
// evaporation of the lower and deep layers starts at a value no test
// assigns, so a case in which no test held would show it.
class Evaporation : public RunoffGeneration,
                    public ::testing::WithParamInterface<EvaporationCase> {};

TEST_P(Evaporation, DrawsOnTheLayersInTurn) {
  const EvaporationCase& c = GetParam();
  s.par[evaporationFactor] = 0.5;
  s.par[deepEvaporationFactor] = c.deepFactor;
  setCapacities(16, c.lowerCapacity, 20);
  setLayers(c.upperTension, c.lowerTension, 10);
  s.lowerEvaporation = untouched;
  s.deepEvaporation = untouched;
  run(c.P, 2 * c.potentialEvaporation);
  EXPECT_SAME(s.potentialEvaporation, c.potentialEvaporation);
  EXPECT_SAME(s.upperEvaporation, c.upperEvaporation);
  EXPECT_SAME(s.lowerEvaporation, c.lowerEvaporation);
  EXPECT_SAME(s.deepEvaporation, c.deepEvaporation);
  EXPECT_SAME(s.actualEvaporation, c.actualEvaporation);
  EXPECT_SAME(s.netRainfall, c.netRainfall);
  EXPECT_SAME(s.R, 0.0);
  expectLayers(0, c.lowerAfter, c.deepAfter);
}

// Columns: upper, lower storage, P, demand, deep factor, lower capacity;
// then upper, lower, deep and actual evaporation, net rainfall, lower and
// deep storage after the step.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Evaporation,
    ::testing::Values(
        // Upper store and rain exactly meet the demand: the lower layers
        // give nothing, even a negative lower layer that test 3 would
        // otherwise empty.
        EvaporationCase{"UpperMeetsDemandExactly", 1, -2, 3, 4, 0.25, 80,
                        4, 0, 0, 4, -1, -2, 10},
        // The upper layer gives store and rain; the rest of the demand (4)
        // goes to the lower layer in proportion to its storage.
        EvaporationCase{"UpperGivesStoreAndRain", 1, 40, 1, 6, 0.25, 80,
                        2, 2, 0, 4, -3, 38, 10},
        EvaporationCase{"LowerAtWetThreshold", 0, wetThreshold, 0, 3.1, 0.1, 92.62,
                        0, thresholdEvaporation, 0, thresholdEvaporation,
                        -thresholdEvaporation, wetThreshold - thresholdEvaporation, 10},
        // Lower storage exactly the deep factor times the demand, below the
        // wet threshold: test 2 takes that share, test 3 does not hold.
        EvaporationCase{"LowerAtDemandShare", 0, 2, 0, 8, 0.25, 80,
                        0, 2, 0, 2, -2, 0, 10},
        // Wet lower layer but a demand beyond its capacity: test 3 comes
        // last, empties the lower layer and takes the rest from the deep.
        EvaporationCase{"Test3OverridesTest1", 0, 6, 0, 16, 0.5, 8,
                        0, 6, 2, 8, -8, 0, 8},
        // Test 3 does not hold (4 > 4 fails): test 1's share exceeds the
        // storage and the lower layer goes negative.
        EvaporationCase{"Test1AloneOverdrawsLower", 0, 4, 0, 16, 0.25, 8,
                        0, 8, 0, 8, -8, -4, 10},
        // Dry spell: empty upper and lower layers, the deep layer gives the
        // deep factor times the demand.
        EvaporationCase{"DrySpellDrawsOnDeepLayer", 0, 0, 0, 4, 0.25, 80,
                        0, 0, 1, 1, -1, 0, 9},
        EvaporationCase{"AllLayersGive", 0.1, 0.3, 0.2, 9.7, 0.5, 80,
                        upperShare, 0.3, deepShare, threeLayerTotal,
                        0.2 - threeLayerTotal, 0, 10 - deepShare}),
    CaseName());
// clang-format on

// When a NaN makes every lower-layer test fail, the lower and deep
// evaporation of the previous step stand, and 0 before the first step.
TEST_F(RunoffGeneration, UndecidedFirstStepTakesNothingFromLowerLayers) {
  s.par[evaporationFactor] = 1;
  s.par[deepEvaporationFactor] = 0.5;
  setCapacities(16, 8, 20);
  setLayers(1, 2, 10);  // below the wet threshold 4: test 1 fails too
  run(2, nan);
  EXPECT_SAME(s.upperEvaporation, 3.0);
  EXPECT_SAME(s.lowerEvaporation, 0.0);
  EXPECT_SAME(s.deepEvaporation, 0.0);
  EXPECT_SAME(s.actualEvaporation, 3.0);
  EXPECT_SAME(s.netRainfall, -1.0);
  expectLayers(0, 2, 10);
}

TEST_F(RunoffGeneration, UndecidedStepKeepsPreviousLowerAndDeepEvaporation) {
  s.par[evaporationFactor] = 1;
  s.par[deepEvaporationFactor] = 0.5;
  setCapacities(16, 8, 20);
  setLayers(0, 6, 10);
  run(0, 16);  // test 3: lower 6, deep 2
  run(1, nan);
  EXPECT_SAME(s.upperEvaporation, 1.0);
  EXPECT_SAME(s.lowerEvaporation, 6.0);
  EXPECT_SAME(s.deepEvaporation, 2.0);
  EXPECT_SAME(s.actualEvaporation, 9.0);
  EXPECT_SAME(s.netRainfall, -8.0);
  EXPECT_SAME(s.R, 0.0);
  expectLayers(0, -6, 6);
}

// A demand of 0 × inf is NaN. On a wet lower layer test 1 still holds and
// its NaN share is carried into the totals, the yield and the layers.
TEST_F(RunoffGeneration, UndefinedDemandIsCarriedOn) {
  s.par[deepEvaporationFactor] = 0.5;
  setCapacities(16, 8, 20);
  setLayers(1, 6, 10);
  s.W = 20;
  run(2, inf);
  EXPECT_SAME(s.potentialEvaporation, nan);
  EXPECT_SAME(s.upperEvaporation, 3.0);
  EXPECT_SAME(s.lowerEvaporation, nan);
  EXPECT_SAME(s.deepEvaporation, 0.0);
  EXPECT_SAME(s.netRainfall, nan);
  EXPECT_SAME(s.R, nan);
  expectLayers(nan, nan, 10);
  EXPECT_SAME(s.nextW, nan);
}

// --- Runoff yield over the tension-water capacity curve ---

struct YieldCase : NamedCase {
  double W, P, E0;
  double R;
};

// Capacity 100 (20 + 40 + 40), curve exponent 1, nothing impervious: peak
// 200. The layers hold 70 while W says otherwise, because the yield follows
// the recorded start-of-step total.
class RunoffYield : public RunoffGeneration,
                    public ::testing::WithParamInterface<YieldCase> {};

TEST_P(RunoffYield, FollowsTheCapacityCurve) {
  const YieldCase& c = GetParam();
  s.par[evaporationFactor] = 1;
  s.par[tensionCurveExponent] = 1;
  setCapacities(20, 40, 40);
  setLayers(10, 30, 30);
  s.W = c.W;
  run(c.P, c.E0);
  EXPECT_SAME(s.R, c.R);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunoffYield,
    ::testing::Values(
        // Ordinate 100; 50 mm more stay below the peak:
        // ((50 + 75) - 100) + (1 - 150 / 200)^2 * 100.
        YieldCase{"BelowPeakOfCurve", 75, 50, 0, 31.25},
        YieldCase{"EmptyStore", 0, 100, 0, 25},
        // 150 mm pass the peak: all above capacity runs off.
        YieldCase{"CurveExceededByRain", 75, 150, 0, 125},
        // Full store: ordinate at the peak, any net rain runs off whole.
        YieldCase{"FullStoreYieldsAllNetRainfall", 100, 3, 0, 3},
        // Net rainfall -2: no yield, though the store is above capacity.
        YieldCase{"NegativeNetRainfallYieldsNothing", 104, 1, 3, 0},
        // Net rainfall exactly 0 still runs the curve: the store above
        // capacity gives its excess.
        YieldCase{"ZeroNetRainfallStillUsesCurve", 104, 3, 3, 4}),
    CaseName());

// The yield below the peak, evaluated as written: for these rains other
// groupings of the sum, or the ordinate formed as peak − power × peak,
// round differently.
TEST_F(RunoffGeneration, YieldKeepsItsEvaluationOrder) {
  s.par[imperviousFraction] = 0.1;
  s.par[tensionCurveExponent] = 0.3;
  setCapacities(24.24, 92.62, 36.5651);
  const double C = s.tensionCapacity, peak = s.peakTensionCapacity;
  const double b = 0.3, W = 100.7;
  bool toldSumGrouping = false, toldOrdinateForm = false,
       toldSubtractedPower = false;
  for (double netRainfall : {2.9, 21.7}) {
    s.W = W;
    run(netRainfall, 0);
    const double power = std::pow(1 - W / C, 1 / (1 + b));
    const double ordinate = (1 - power) * peak;
    const double unfilled =
        std::pow(1 - (netRainfall + ordinate) / peak, b + 1) * C;
    const double expected = ((netRainfall + W) - C) + unfilled;
    EXPECT_SAME(s.R, expected) << "net rainfall " << netRainfall;

    const double otherOrdinate = peak - power * peak;
    toldSumGrouping |= expected != (netRainfall + (W - C)) + unfilled;
    toldOrdinateForm |=
        expected !=
        ((netRainfall + W) - C) +
            std::pow(1 - (netRainfall + otherOrdinate) / peak, b + 1) * C;
    toldSubtractedPower |= expected != (netRainfall + W) - (C - unfilled);
  }
  ASSERT_TRUE(toldSumGrouping && toldOrdinateForm && toldSubtractedPower);
}

// --- Tension-water update ---

struct SpillCase : NamedCase {
  double upper, lower, deep, P, E0;
  double upperAfter, lowerAfter, deepAfter;
};

// Capacities 12, 8 and 20, deep factor 0.25; every case has negative net
// rainfall, so no runoff leaves the upper layer. Storages of 0.1 show a
// spill of nothing: (0.1 + 8) - 8 is not 0.1.
class TensionUpdate : public RunoffGeneration,
                      public ::testing::WithParamInterface<SpillCase> {};

TEST_P(TensionUpdate, SpillsDownwardAndCapsTheDeepLayer) {
  const SpillCase& c = GetParam();
  s.par[evaporationFactor] = 1;
  s.par[deepEvaporationFactor] = 0.25;
  setCapacities(12, 8, 20);
  setLayers(c.upper, c.lower, c.deep);
  run(c.P, c.E0);
  ASSERT_LT(s.netRainfall, 0);
  expectLayers(c.upperAfter, c.lowerAfter, c.deepAfter);
  EXPECT_SAME(s.nextW, (c.deepAfter + c.lowerAfter) + c.upperAfter);
}

// Columns: upper, lower, deep storage, P, E0; then the three storages after.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, TensionUpdate,
    ::testing::Values(
        SpillCase{"UpperExactlyFullDoesNotSpill", 14, 0.1, 0.1, 4, 6,   12, 0.1, 0.1},
        // Upper 16 spills 4 into the lower layer, which is then exactly full.
        SpillCase{"LowerExactlyFullDoesNotSpill", 18, 4, 0.1, 2, 4,     12, 8, 0.1},
        SpillCase{"SpillReachesDeepLayer", 18, 6, 0.5, 2, 4,            12, 8, 2.5},
        // 19 + 2 would exceed the capacity; the excess is lost.
        SpillCase{"DeepLayerCappedAfterSpill", 18, 6, 19, 2, 4,         12, 8, 20},
        SpillCase{"DeepLayerCappedWithoutSpill", 4, 2, 25, 0, 2,        2, 2, 20},
        // Lower 16 of 8 gives (2 * 16) / 8 by test 1 and stays above its
        // capacity: only an upper spill leads to a lower spill.
        SpillCase{"LowerAboveCapacityOnlyEvaporates", 0, 16, 3, 0, 2,   0, 12, 3}),
    CaseName());
// clang-format on

// The total adds deep, lower, upper; full layers with these capacities
// then come to one unit in the last place above the tension capacity.
TEST_F(RunoffGeneration, TotalTensionWaterAddsDeepThenLowerThenUpper) {
  s.par[initialMoistureRatio] = 1;
  setCapacities(24.24, 92.62, 36.5651);  // W starts at the capacity
  run(0, 0);
  constexpr double deepFirst = (36.5651 + 92.62) + 24.24;
  static_assert(deepFirst != (24.24 + 92.62) + 36.5651,
                "the capacities must tell the summation orders apart");
  EXPECT_SAME(s.nextW, deepFirst);
}

// The start-of-step total stays for runoff separation, which takes the dry
// runoff share from it; the new total goes to nextW. The free water and the
// runoff components are separation's.
TEST_F(RunoffGeneration, WritesOnlyItsOwnValues) {
  s.par[tensionCurveExponent] = 1;
  setCapacities(20, 40, 40);
  setLayers(10, 30, 30);
  s.W = 75;
  for (ModelState::Values* value : {&s.S, &s.nextS, &s.RIMP, &s.FR, &s.RS, &s.RSS, &s.RG}) {
    *value = untouched;
  }
  run(50, 0);
  EXPECT_SAME(s.R, 31.25);
  EXPECT_SAME(s.W, 75.0);
  EXPECT_SAME(s.nextW, 88.75);  // upper spills 8.75 into the lower layer
  for (double value : {s.S, s.nextS, s.RIMP, s.FR, s.RS, s.RSS, s.RG}) {
    EXPECT_SAME(value, untouched);
  }
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
