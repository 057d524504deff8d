#include "model/runoff_separation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// Free-water capacity 16 with curve exponent 1 (peak 32), outflow rates
// 0.25 (interflow) and 0.125 (groundwater), so 0.625 of the base stays.
// Tension capacity 100 with curve exponent 1, a quarter impervious.
class RunoffSeparation : public ::testing::Test {
 protected:
  void SetUp() override {
    s.par[imperviousFraction] = 0.25;
    setTensionCapacities(s, 20, 40, 40);
    s.par[tensionCurveExponent] = 1;
    setFreeWater(s, 16, 1, 0.25, 0.125);
  }
  void derive() { deriveInitialState(s); }
  // Outputs left from an earlier step: an output that still holds this
  // value was neither computed nor cleared.
  void markUntouched() {
    for (ModelState::Values* output : {&s.RIMP, &s.FR, &s.RS, &s.RSS, &s.RG, &s.nextS}) {
      *output = untouched;
    }
  }
  void run(double netRainfall) {
    s.netRainfall = netRainfall;
    separateRunoff(s);
  }
  struct Outputs {
    double RIMP, FR, RS, RSS, RG, nextS;
  };
  void expectOutputs(const Outputs& e) {
    EXPECT_SAME(s.RIMP, e.RIMP);
    EXPECT_SAME(s.FR, e.FR);
    EXPECT_SAME(s.RS, e.RS);
    EXPECT_SAME(s.RSS, e.RSS);
    EXPECT_SAME(s.RG, e.RG);
    EXPECT_SAME(s.nextS, e.nextS);
  }

  ModelState s;
};

// --- Rain steps ---

struct RainCase : NamedCase {
  double impervious, S, netRainfall, R;
  double RIMP, FR, RS, RSS, RG, nextS;
};

class RainStep : public RunoffSeparation,
                 public ::testing::WithParamInterface<RainCase> {};

TEST_P(RainStep, FillsTheFreeWaterStorage) {
  const RainCase& c = GetParam();
  s.par[imperviousFraction] = c.impervious;
  derive();
  markUntouched();
  s.S = c.S;
  s.R = c.R;
  run(c.netRainfall);
  expectOutputs({c.RIMP, c.FR, c.RS, c.RSS, c.RG, c.nextS});
}

// Columns: impervious share, S, net rainfall, R; then RIMP, FR, RS, RSS, RG
// and nextS.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RainStep,
    ::testing::Values(
        // Empty storage: ordinate 0; 8 mm leave (1 - 8/32)^2 = 0.5625 of the
        // curve unfilled, so the storage after inflow is 16 - 9 = 7.
        RainCase{"EmptyStorageNotFilled", 0.25, 0, 8, 4,      2, 0.25, 0.25, 0.4375, 0.21875, 4.375},
        // Storage 12: ordinate 16; after 8 mm, 16 - 1 = 15 held.
        RainCase{"PartFullStorageNotFilled", 0.25, 12, 8, 4,  2, 0.25, 1.25, 0.9375, 0.46875, 9.375},
        // Ordinate 16 plus 16 mm reach the peak 32 exactly: filled.
        RainCase{"RainReachesPeakExactly", 0.25, 12, 16, 8,   4, 0.25, 3, 1, 0.5, 10},
        // Full storage: ordinate at the peak, every drop runs off.
        RainCase{"FullStorage", 0.25, 16, 4, 2,               1, 0.25, 1, 1, 0.5, 10},
        RainCase{"NothingImpervious", 0, 0, 8, 4,             0, 0.5, 0.5, 0.875, 0.4375, 4.375}),
    CaseName());
// clang-format on

// The not-filled case evaluated as written. For these values the surface
// runoff formed as (netRainfall + S) − freeWaterAfterInflow, the
// ordinate formed as peak − power × peak, and the storage after inflow
// formed as capacity × (1 − unfilledFraction) each change a last bit.
TEST_F(RunoffSeparation, NotFilledKeepsItsEvaluationOrder) {
  const double capacity = 21.7, exponent = 1.9, S = 3.3, netRainfall = 0.9;
  s.par[imperviousFraction] = 0;
  s.par[freeWaterCapacity] = capacity;
  s.par[freeWaterCurveExponent] = exponent;
  derive();
  s.S = S;
  s.R = netRainfall;  // all runs off: FR 1
  run(netRainfall);

  const double peak = (1 + exponent) * capacity;
  const double power = std::pow(1 - S / capacity, 1 / (1 + exponent));
  const double ordinate = (1 - power) * peak;
  const double unfilled =
      std::pow(1 - (netRainfall + ordinate) / peak, 1 + exponent);
  const double afterInflow = capacity - unfilled * capacity;
  const double surface = ((netRainfall + S) - capacity) + unfilled * capacity;
  expectOutputs({0, 1, surface * 1, (afterInflow * 0.25) * 1,
                 (afterInflow * 0.125) * 1,
                 ((1 - 0.25) - 0.125) * afterInflow});

  const double otherUnfilled =
      std::pow(1 - (netRainfall + (peak - power * peak)) / peak, 1 + exponent);
  ASSERT_NE(surface, (netRainfall + S) - afterInflow);
  ASSERT_NE(surface, ((netRainfall + S) - capacity) + otherUnfilled * capacity);
  ASSERT_NE(afterInflow * 0.25, (capacity * (1 - unfilled)) * 0.25);
}

// A NaN ordinate fails both fill tests: only the impervious runoff and the
// runoff share are written, the other outputs keep the 0 the step starts
// from, and the next step starts with no free water.
struct UndefinedOrdinateCase : NamedCase {
  double capacity, S;
};

class UndefinedOrdinate
    : public RunoffSeparation,
      public ::testing::WithParamInterface<UndefinedOrdinateCase> {};

TEST_P(UndefinedOrdinate, LeavesFreeWaterOutputsAtZero) {
  s.par[freeWaterCapacity] = GetParam().capacity;
  derive();
  markUntouched();
  s.S = GetParam().S;
  s.R = 4;
  run(8);
  expectOutputs({2, 0.25, 0, 0, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Table, UndefinedOrdinate,
    ::testing::Values(
        // Square root of a negative base.
        UndefinedOrdinateCase{"StorageAboveCapacity", 16, 20},
        // 0 / 0.
        UndefinedOrdinateCase{"NoFreeWaterCapacity", 0, 0}),
    CaseName());

// Neither the rain nor the dry test holds: the step yields nothing and the
// next one starts without free water.
TEST_F(RunoffSeparation, UndefinedNetRainfallYieldsNothing) {
  derive();
  markUntouched();
  s.S = 8;
  s.W = 75;
  s.R = 4;
  run(nan);
  expectOutputs({0, 0, 0, 0, 0, 0});
}

// --- Dry steps ---

struct DryCase : NamedCase {
  double netRainfall, W, S;
  double FR, RSS, RG, nextS;
};

// The runoff share comes from the tension-water curve at the start-of-step
// W; nextW stays 0, which would give a share of 0.
class DryStep : public RunoffSeparation,
                public ::testing::WithParamInterface<DryCase> {};

TEST_P(DryStep, DrainsTheFreeWaterStorage) {
  const DryCase& c = GetParam();
  derive();
  markUntouched();
  s.W = c.W;
  s.S = c.S;
  run(c.netRainfall);
  expectOutputs({0, c.FR, 0, c.RSS, c.RG, c.nextS});
}

INSTANTIATE_TEST_SUITE_P(
    Table, DryStep,
    ::testing::Values(
        // W 75 of 100: 0.75 - sqrt(0.25) * 0.75 of the area yields.
        DryCase{"ZeroNetRainfall", 0, 75, 8, 0.375, 0.75, 0.375, 5},
        DryCase{"NegativeZeroNetRainfall", -0.0, 75, 8, 0.375, 0.75, 0.375, 5},
        DryCase{"NegativeNetRainfall", -3, 75, 8, 0.375, 0.75, 0.375, 5},
        // Free water above capacity drains like any other storage.
        DryCase{"StorageAboveCapacity", -3, 75, 20, 0.375, 1.875, 0.9375, 12.5},
        // Tension water above capacity: the whole curve is exceeded and the
        // whole pervious area yields, instead of a NaN share.
        DryCase{"TensionWaterAboveCapacity", -3, 101, 8, 0.75, 1.5, 0.75, 5}),
    CaseName());

// Each outflow is the base times its rate, then times the runoff share;
// what stays is the base times what both rates leave. Other groupings give
// other last bits for these values.
TEST_F(RunoffSeparation, DrainsInWrittenOrder) {
  s.par[interflowOutflowRate] = 0.3;
  s.par[groundwaterOutflowRate] = 0.17;
  derive();
  s.W = 75;  // share 0.375
  s.S = 7.9;
  run(-1);
  constexpr double interflow = (7.9 * 0.3) * 0.375;
  constexpr double groundwater = (7.9 * 0.17) * 0.375;
  constexpr double kept = ((1 - 0.3) - 0.17) * 7.9;
  static_assert(interflow != 7.9 * (0.3 * 0.375) &&
                    groundwater != 7.9 * (0.17 * 0.375) &&
                    kept != (1 - (0.3 + 0.17)) * 7.9,
                "the case must tell the groupings apart");
  expectOutputs({0, 0.375, 0, interflow, groundwater, kept});
}

// The dry-step share is the pervious share less the power times it; the
// factored form (1 − imperviousFraction) × (1 − power) rounds differently.
TEST_F(RunoffSeparation, DryShareKeepsItsEvaluationOrder) {
  s.par[imperviousFraction] = 0.1;
  setTensionCapacities(s, 24.24, 92.62, 36.5651);
  s.par[tensionCurveExponent] = 0.3;
  derive();
  s.W = 100.7;
  run(-1);
  const double power = std::pow(1 - 100.7 / s.tensionCapacity, 0.3 / (1 + 0.3));
  const double expected = (1 - 0.1) - power * (1 - 0.1);
  ASSERT_NE(expected, (1 - 0.1) * (1 - power));
  EXPECT_SAME(s.FR, expected);
}

// A NaN tension base is carried on, not taken as an exceeded curve.
TEST_F(RunoffSeparation, UndefinedTensionBaseGivesUndefinedShare) {
  setTensionCapacities(s, 0, 0, 0);
  derive();
  s.W = 0;  // 0 / 0
  s.S = 8;
  run(-1);
  expectOutputs({0, nan, 0, nan, nan, 5});
}

TEST_F(RunoffSeparation, DrySpellDrainsStorageGeometrically) {
  derive();
  s.S = 8;
  s.W = 75;
  const double drained[] = {5, 3.125, 1.953125, 1.220703125};
  for (double expected : drained) {
    s.RS = untouched;
    run(-1);
    EXPECT_SAME(s.RS, 0.0);
    EXPECT_SAME(s.nextS, expected);
    s.S = s.nextS;
  }
}

// The start-of-step storages and the yield stay as they were: the step
// carries nextS over only once routing is done, and the tension water is
// generation's.
TEST_F(RunoffSeparation, WritesOnlyItsOwnValues) {
  derive();
  s.S = 12;
  s.R = 4;
  s.W = untouched;
  s.nextW = untouched;
  run(8);
  expectOutputs({2, 0.25, 1.25, 0.9375, 0.46875, 9.375});
  EXPECT_SAME(s.S, 12.0);
  EXPECT_SAME(s.R, 4.0);
  EXPECT_SAME(s.W, untouched);
  EXPECT_SAME(s.nextW, untouched);
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
