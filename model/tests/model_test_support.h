#pragma once
// Helpers shared by the model's unit tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "tests/support/case_table.h"
#include "model/model_state.h"

namespace tamru {
namespace model_test {

using case_table::CaseName;
using case_table::NamedCase;

// Positions in par, in the order of the parameter file.
enum Parameter : std::size_t {
  imperviousFraction,
  initialMoistureRatio,
  upperTensionCapacity,
  lowerTensionCapacity,
  deepTensionCapacity,
  tensionCurveExponent,
  evaporationFactor,
  deepEvaporationFactor,
  freeWaterCapacity,
  freeWaterCurveExponent,
  interflowOutflowRate,
  groundwaterOutflowRate,
  groundwaterRecession,
  interflowRecession,
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A value no stage computes in the cases where it is used: a value that
// still holds it was not written.
constexpr double untouched = 7;

inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The same double to the last bit (so 0 and -0 differ), or NaN for NaN
// whatever its payload. Used through EXPECT_SAME and ASSERT_SAME.
inline ::testing::AssertionResult sameDouble(const char* actualText,
                                             const char* expectedText,
                                             double actual, double expected) {
  const bool bothNaN = actual != actual && expected != expected;
  if (bothNaN || bitsOf(actual) == bitsOf(expected)) {
    return ::testing::AssertionSuccess();
  }
  char message[160];
  std::snprintf(message, sizeof message, "%.17g (%a) but expected %.17g (%a)",
                actual, actual, expected, expected);
  return ::testing::AssertionFailure()
         << actualText << " is " << message << " from " << expectedText;
}

#define EXPECT_SAME(actual, expected) \
  EXPECT_PRED_FORMAT2(::tamru::model_test::sameDouble, actual, expected)
#define ASSERT_SAME(actual, expected) \
  ASSERT_PRED_FORMAT2(::tamru::model_test::sameDouble, actual, expected)

inline void setTensionCapacities(ModelState& s, double upper, double lower,
                                 double deep) {
  s.par[upperTensionCapacity] = upper;
  s.par[lowerTensionCapacity] = lower;
  s.par[deepTensionCapacity] = deep;
}

inline void setFreeWater(ModelState& s, double capacity, double curveExponent,
                         double interflowRate, double groundwaterRate) {
  s.par[freeWaterCapacity] = capacity;
  s.par[freeWaterCurveExponent] = curveExponent;
  s.par[interflowOutflowRate] = interflowRate;
  s.par[groundwaterOutflowRate] = groundwaterRate;
}

// Every entry of the series is 0 except those at the given indices.
inline void expectZeroExcept(const char* name,
                             const std::vector<double>& series,
                             std::initializer_list<std::size_t> written) {
  for (std::size_t k = 0; k < series.size(); ++k) {
    bool listed = false;
    for (std::size_t w : written) listed = listed || w == k;
    if (!listed && bitsOf(series[k]) != 0) {
      ADD_FAILURE() << name << "[" << k << "] is " << series[k]
                    << ", expected untouched 0";
      return;
    }
  }
}

// The surface discharges of a run whose only surface and impervious runoff
// is depth mm at pulseStep: the unit hydrograph scaled by the depth from
// that step on, for as many steps as it has ordinates, and 0 everywhere
// else.
inline void expectPulseResponse(const std::vector<double>& surfaceFlow,
                                double depth,
                                const std::vector<double>& unitHydrograph,
                                std::size_t pulseStep) {
  for (std::size_t m = 0; m < surfaceFlow.size(); ++m) {
    const bool reached =
        m >= pulseStep && m - pulseStep < unitHydrograph.size();
    const double expected =
        reached ? (depth * unitHydrograph[m - pulseStep]) / 10 : 0;
    EXPECT_SAME(surfaceFlow[m], expected) << "step " << m;
  }
}

}  // namespace model_test
}  // namespace tamru
