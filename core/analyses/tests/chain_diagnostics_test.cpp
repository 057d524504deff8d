#include "core/analyses/chain_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tamru {
namespace fit {
namespace {

struct Chains {
  const char* shape;
  std::size_t chains;
  std::size_t draws;
  std::function<double(double c, double i)> value;
  double rhat;  // from numpy, after BDA3 section 11.4
  double ess;
};

std::vector<double> valuesOf(const Chains& c) {
  std::vector<double> values;
  for (std::size_t chain = 0; chain < c.chains; ++chain) {
    for (std::size_t i = 0; i < c.draws; ++i) {
      values.push_back(c.value(static_cast<double>(chain),
                               static_cast<double>(i)));
    }
  }
  return values;
}

// The expected figures come from numpy's var(ddof=1) and a vectorised
// variogram: an odd chain length (its middle draw left out), a sum of
// autocorrelations cut at lag 5, one cut at lag 1 with ESS above the
// draws (antithetic chains).
TEST(ChainDiagnostics, SplitRhatAndEffectiveSampleSizeAgreeWithNumpy) {
  const std::vector<Chains> cases{
      {"odd length", 3, 9,
       [](double c, double i) { return std::sin(1.3 * i + c) + 0.1 * c * i; },
       1.026888378355367, 13.414671181975185},
      {"long autocorrelation", 2, 40,
       [](double c, double i) {
         return std::sin(0.3 * i + 2 * c) + std::cos(1.7 * i * i);
       },
       0.979536041752924, 16.39005908073689},
      {"antithetic", 4, 6,
       [](double c, double i) {
         return std::fmod(i * 7 + c * 3, 5.0);
       },
       0.8778170484575761, 105.48148148148151},
  };
  for (const Chains& c : cases) {
    SCOPED_TRACE(c.shape);
    const std::vector<double> values = valuesOf(c);
    EXPECT_NEAR(splitRhat(values, c.chains, c.draws), c.rhat, 1e-12);
    EXPECT_NEAR(effectiveSampleSize(values, c.chains, c.draws), c.ess,
                1e-9);
  }
}

TEST(ChainDiagnostics, AParameterThatNeverMovedHasNotMixed) {
  const std::vector<double> stuck(3 * 8, 2.5);
  EXPECT_TRUE(std::isnan(splitRhat(stuck, 3, 8)));
  EXPECT_TRUE(std::isnan(effectiveSampleSize(stuck, 3, 8)));
}

TEST(ChainDiagnostics, TooFewChainsOrDrawsAreRefused) {
  EXPECT_THROW(splitRhat(std::vector<double>(8), 1, 8), std::invalid_argument);
  EXPECT_THROW(splitRhat(std::vector<double>(6), 2, 3), std::invalid_argument);
  EXPECT_THROW(splitRhat(std::vector<double>(7), 2, 4), std::invalid_argument);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
