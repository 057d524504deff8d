#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "model/catchment.h"
#include "model/model_state.h"
#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// Layer capacities whose two sums, upper first and deep first, differ by one
// unit in the last place.
constexpr double upperAwkward = 24.24;
constexpr double lowerAwkward = 92.62;
constexpr double deepAwkward = 36.5651;
constexpr double awkwardCapacity = (upperAwkward + lowerAwkward) + deepAwkward;
static_assert(awkwardCapacity != (deepAwkward + lowerAwkward) + upperAwkward,
              "the capacities must tell the summation orders apart");

// --- The routing memory and the zero start ---

struct MemoryCase : NamedCase {
  std::size_t ordinates;
};

class RoutingMemory : public ::testing::TestWithParam<MemoryCase> {};

// The surface routing remembers what the steps so far add to the next
// discharges, one entry per lag of the unit hydrograph, whatever the length
// of the run.
TEST_P(RoutingMemory, IsAsLongAsTheUnitHydrographAndStartsEmpty) {
  const Catchment catchment{10, std::vector<double>(GetParam().ordinates, 1)};
  const ModelState s(catchment);
  EXPECT_EQ(s.catchment, &catchment);
  ASSERT_EQ(s.surfaceResponse.size(), GetParam().ordinates);
  expectZeroExcept("surfaceResponse", s.surfaceResponse, {});
  EXPECT_EQ(s.head, 0u);
  EXPECT_TRUE(s.firstStep);
}

INSTANTIATE_TEST_SUITE_P(Table, RoutingMemory,
                         ::testing::Values(MemoryCase{"OneOrdinate", 1},
                                           MemoryCase{"ThreeOrdinates", 3},
                                           MemoryCase{"AsBuiltIn", 17},
                                           MemoryCase{"FortyOrdinates", 40}),
                         CaseName());

TEST(ModelStateCreation, DefaultsToTheBuiltInCatchmentWithoutACopy) {
  const ModelState s;
  EXPECT_EQ(s.catchment, &builtInCatchment());
  EXPECT_EQ(s.surfaceResponse.size(), 17u);
}

// Pinned here, since the routing tests take their expectations from the
// catchment itself.
TEST(ModelStateCreation, BuiltInCatchmentHasItsAreaAndOrdinates) {
  const Catchment& c = builtInCatchment();
  EXPECT_SAME(c.area, 51.47);
  const std::vector<double> ordinates = {0,    460.5, 140.5, 67.8, 35.2, 18.9,
                                         10.3, 5.7,   3.2,   1.8,  1.0,  0.6,
                                         0.3,  0.2,   0.1,   0.1,  0};
  ASSERT_EQ(c.unitHydrograph.size(), ordinates.size());
  for (std::size_t j = 0; j < ordinates.size(); ++j) {
    EXPECT_SAME(c.unitHydrograph[j], ordinates[j]) << "lag " << j;
  }
}

TEST(ModelStateCreation, ParametersForcingAndCarriedValuesStartAtZero) {
  const ModelState s;
  for (std::size_t k = 0; k < s.par.size(); ++k) EXPECT_SAME(s.par[k], 0.0);
  EXPECT_SAME(s.P, 0.0);
  EXPECT_SAME(s.E0, 0.0);
  EXPECT_SAME(s.lowerEvaporation, 0.0);
  EXPECT_SAME(s.deepEvaporation, 0.0);
}

// --- Storages from the initial moisture ratio ---

struct StorageCase : NamedCase {
  double ratio;
  double upperCapacity, lowerCapacity, deepCapacity, freeWater;
  double upper, lower, deep, freeWaterStart, totalStart, tensionCapacity;
};

class InitialStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(InitialStorage, ScalesEveryCapacityByTheRatio) {
  const StorageCase& c = GetParam();
  ModelState s;
  s.par[initialMoistureRatio] = c.ratio;
  setTensionCapacities(s, c.upperCapacity, c.lowerCapacity, c.deepCapacity);
  s.par[freeWaterCapacity] = c.freeWater;
  deriveInitialState(s);
  EXPECT_SAME(s.upperTension, c.upper);
  EXPECT_SAME(s.lowerTension, c.lower);
  EXPECT_SAME(s.deepTension, c.deep);
  EXPECT_SAME(s.S, c.freeWaterStart);
  EXPECT_SAME(s.W, c.totalStart);
  EXPECT_SAME(s.tensionCapacity, c.tensionCapacity);
  // The start of the first step; the step itself writes what follows it.
  EXPECT_SAME(s.nextW, 0.0);
  EXPECT_SAME(s.nextS, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitialStorage,
    ::testing::Values(
        StorageCase{"Dry", 0, 20, 40, 40, 16, 0, 0, 0, 0, 0, 100},
        // Full: W adds the layers in the capacity's order, so it equals
        // the capacity exactly even where the other order would not.
        StorageCase{"Full", 1, upperAwkward, lowerAwkward, deepAwkward, 16.3,
                    upperAwkward, lowerAwkward, deepAwkward, 16.3,
                    awkwardCapacity, awkwardCapacity},
        // Not brought down to capacity, nor up to zero.
        StorageCase{"AboveCapacity", 2, 20, 40, 40, 16, 40, 80, 80, 32, 200,
                    100},
        StorageCase{"Negative", -0.5, 20, 40, 40, 16, -10, -20, -20, -8, -50,
                    100}),
    CaseName());

// --- Peaks of the two capacity curves ---

struct PeakCase : NamedCase {
  double imperviousShare, tensionExponent, freeWaterExponent;
  double upperCapacity, lowerCapacity, deepCapacity, freeWater;
  double peakTension, peakFreeWater;
};

class CurvePeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(CurvePeak, FollowsFromExponentAndImperviousShare) {
  const PeakCase& c = GetParam();
  ModelState s;
  s.par[imperviousFraction] = c.imperviousShare;
  s.par[tensionCurveExponent] = c.tensionExponent;
  s.par[freeWaterCurveExponent] = c.freeWaterExponent;
  setTensionCapacities(s, c.upperCapacity, c.lowerCapacity, c.deepCapacity);
  s.par[freeWaterCapacity] = c.freeWater;
  deriveInitialState(s);
  EXPECT_SAME(s.peakTensionCapacity, c.peakTension);
  EXPECT_SAME(s.peakFreeWaterCapacity, c.peakFreeWater);
}

// The peak is the scaled capacity divided by the pervious share; dividing
// first would round differently for these values.
constexpr double awkwardPeak = ((1 + 1.3) * awkwardCapacity) / (1 - 0.1);
static_assert(awkwardPeak != (1 + 1.3) * (awkwardCapacity / (1 - 0.1)) &&
                  awkwardPeak != ((1 + 1.3) / (1 - 0.1)) * awkwardCapacity,
              "the case must tell the evaluation orders apart");

INSTANTIATE_TEST_SUITE_P(
    Table, CurvePeak,
    ::testing::Values(
        PeakCase{"Typical", 0.25, 0.5, 1.5, 20, 40, 40, 16, 200, 40},
        PeakCase{"FlatCurves", 0.75, 0, 0, 20, 40, 40, 16, 400, 16},
        PeakCase{"AllImpervious", 1, 0.5, 1, 20, 40, 40, 16, inf, 32},
        PeakCase{"AllImperviousWithoutCapacity", 1, 0.5, 1, 0, 0, 0, 0, nan, 0},
        PeakCase{"EvaluationOrder", 0.1, 1.3, 1, upperAwkward, lowerAwkward,
                 deepAwkward, 16, awkwardPeak, 32}),
    CaseName());

}  // namespace
}  // namespace model_test
}  // namespace tamru
