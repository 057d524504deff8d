#pragma once
// Helpers shared by the model's unit tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

#include "tests/support/case_table.h"
#include "lanes/library_power.h"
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

using library_power::bitsOf;
using library_power::fromBits;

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

// The parameters of the example catchment.
constexpr Parameters typical = {0.02, 0.6, 20,  60,  40,  0.3,  0.9,
                                0.1,  20,  1.2, 0.4, 0.1, 0.99, 0.8};

struct Forcing {
  std::vector<double> P, E0;
};

// Hourly storms of up to 7 mm of a few hours every day and a half, dry
// spells between, and pan evaporation by day.
inline Forcing stormsAndDrySpells(std::size_t n) {
  Forcing f;
  for (std::size_t i = 0; i < n; ++i) {
    f.P.push_back(i % 37 < 4 ? 0.7 * static_cast<double>(i * 7 % 11) : 0);
    f.E0.push_back(i % 24 >= 8 && i % 24 < 18 ? 0.25 : 0.02);
  }
  return f;
}

// Ordinates count/2, …, 1, 0.5: positive at every lag.
inline std::vector<double> descendingOrdinates(std::size_t count) {
  std::vector<double> ordinates;
  for (std::size_t j = 0; j < count; ++j) {
    ordinates.push_back(0.5 * static_cast<double>(count - j));
  }
  return ordinates;
}

// The same bits in every entry; names the first entry that differs.
inline void expectSameSeries(const char* name, const double* actual,
                             const std::vector<double>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ::testing::AssertionResult same =
        sameDouble("actual", "expected", actual[i], expected[i]);
    if (!same) {
      ADD_FAILURE() << name << "[" << i << "]: " << same.message();
      return;
    }
  }
}

}  // namespace model_test
}  // namespace tamru
