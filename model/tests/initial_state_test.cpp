#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "model_state.h"
#include "model_test_support.h"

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

// --- Series sizes and the zero start ---

struct SizeCase : NamedCase {
  std::int32_t steps;
  std::size_t stepLength;  // W, S, R, RIMP, FR, RS, RSS, RG
  std::size_t flowLength;  // Q0, Qrs, Qrss, Qrg, Q
};

class SeriesSize : public ::testing::TestWithParam<SizeCase> {};

std::vector<std::pair<const char*, const std::vector<double>*>> stepSeries(
    const ModelState& s) {
  return {{"W", &s.W},   {"S", &s.S},   {"R", &s.R},     {"RIMP", &s.RIMP},
          {"FR", &s.FR}, {"RS", &s.RS}, {"RSS", &s.RSS}, {"RG", &s.RG}};
}

std::vector<std::pair<const char*, const std::vector<double>*>> flowSeries(
    const ModelState& s) {
  return {{"Q0", &s.Q0},
          {"Qrs", &s.Qrs},
          {"Qrss", &s.Qrss},
          {"Qrg", &s.Qrg},
          {"Q", &s.Q}};
}

TEST_P(SeriesSize, EverySeriesHasItsLengthAndStartsAtZero) {
  const SizeCase& c = GetParam();
  const ModelState s(c.steps);
  std::uint64_t bytes = 0;
  for (const auto& [name, series] : stepSeries(s)) {
    EXPECT_EQ(series->size(), c.stepLength) << name;
    expectZeroExcept(name, *series, {});
    bytes += series->size() * sizeof(double);
  }
  for (const auto& [name, series] : flowSeries(s)) {
    EXPECT_EQ(series->size(), c.flowLength) << name;
    expectZeroExcept(name, *series, {});
    bytes += series->size() * sizeof(double);
  }
  EXPECT_EQ(ModelState::seriesBytes(c.steps), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeriesSize,
    ::testing::Values(
        SizeCase{"NoSteps", 0, 1600, 2000},
        SizeCase{"NegativeCount", -7, 1600, 2000},
        SizeCase{"LongestRunOfFixedSeries", 1599, 1600, 2000},
        // One step more: the state series need entry n for the end state.
        SizeCase{"OneStepBeyond", 1600, 1601, 2000},
        // Routing writes up to entry n + 15.
        SizeCase{"RoutingTailFits", 1984, 1985, 2000},
        SizeCase{"RoutingTailOneBeyond", 1985, 1986, 2001},
        SizeCase{"SeveralYearsHourly", 100000, 100001, 100016}),
    CaseName());

TEST(SeriesSize, MemoryOfTheLargestCountNeedsNoWideningBeyond64Bits) {
  const std::uint64_t steps = 2147483647;
  EXPECT_EQ(ModelState::seriesBytes(2147483647),
            (8 * (steps + 1) + 5 * (steps + 16)) * 8);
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
  EXPECT_SAME(s.S[0], c.freeWaterStart);
  EXPECT_SAME(s.W[0], c.totalStart);
  EXPECT_SAME(s.tensionCapacity, c.tensionCapacity);
  expectZeroExcept("W", s.W, {0});
  expectZeroExcept("S", s.S, {0});
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitialStorage,
    ::testing::Values(
        StorageCase{"Dry", 0, 20, 40, 40, 16, 0, 0, 0, 0, 0, 100},
        // Full: W[0] adds the layers in the capacity's order, so it equals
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
