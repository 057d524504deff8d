#include "core/analyses/morris_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "core/analyses/morris_design.h"
#include "core/analyses/tests/design_outputs.h"

namespace tamru {
namespace fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct GridCase {
  std::size_t levels;
  double delta;
};

// Every point lies on the grid of p levels, each step moves one factor by
// delta = p / (2 (p - 1)) and every factor moves once a trajectory.
TEST(MorrisDesign, TrajectoriesStepOnTheGrid) {
  for (const GridCase& c : std::vector<GridCase>{
           {2, 1.0}, {4, 2.0 / 3}, {6, 0.6}, {10, 5.0 / 9}}) {
    const std::size_t k = 5;
    const MorrisDesign design(30, k, c.levels, 17);
    EXPECT_EQ(design.delta(), c.delta);
    ASSERT_EQ(design.runs(), 30 * (k + 1));
    std::vector<double> before(k), after(k);
    for (std::size_t t = 0; t < design.trajectories(); ++t) {
      std::set<std::size_t> moved;
      design.point(t * (k + 1), before.data());
      for (std::size_t m = 1; m <= k; ++m) {
        design.point(t * (k + 1) + m, after.data());
        const std::size_t f = design.moved(t, m);
        moved.insert(f);
        EXPECT_EQ(std::fabs(design.move(t, m)), c.delta);
        for (std::size_t i = 0; i < k; ++i) {
          const double level = after[i] * (c.levels - 1);
          EXPECT_EQ(level, std::round(level));
          EXPECT_GE(after[i], 0.0);
          EXPECT_LE(after[i], 1.0);
          if (i != f) {
            EXPECT_EQ(after[i], before[i]);
          }
        }
        EXPECT_NEAR(after[f] - before[f], design.move(t, m), 1e-15);
        before = after;
      }
      EXPECT_EQ(moved.size(), k);
    }
  }
}

TEST(MorrisDesign, RefusesWhatHasNoGrid) {
  struct Case {
    std::size_t trajectories, factors, levels;
  };
  for (const Case& c : std::vector<Case>{
           {1, 3, 4}, {20, 0, 4}, {20, 3, 3}, {20, 3, 0}, {20, 3, 1}}) {
    EXPECT_THROW(MorrisDesign(c.trajectories, c.factors, c.levels, 1),
                 std::invalid_argument)
        << c.trajectories << " " << c.factors << " " << c.levels;
  }
}

// A linear function's effects are its slopes: mu = mu* = |slope| for a
// rising one, sigma 0; a factor it ignores has none.
TEST(MorrisEffects, LinearSlopesAreTheEffects) {
  const std::vector<double> slopes = {3, -2, 0, 0.5};
  const MorrisDesign design(20, slopes.size(), 4, 5);
  const MorrisEstimates estimates = estimateMorris(
      design,
      outputs(design,
              [&slopes](const double* x) {
                double sum = 0;
                for (std::size_t i = 0; i < slopes.size(); ++i) {
                  sum += slopes[i] * x[i];
                }
                return sum;
              }),
      defaultBootstrap());
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    EXPECT_NEAR(estimates.mu[i], slopes[i], 1e-12) << i;
    EXPECT_NEAR(estimates.muStar[i], std::fabs(slopes[i]), 1e-12) << i;
    EXPECT_NEAR(estimates.sigma[i], 0, 1e-12) << i;
    EXPECT_NEAR(estimates.muStarConf[i], 0, 1e-12) << i;
  }
}

// On Sobol's g-function, mu* orders the factors as their weights do
// (a small weight: an important factor), and a factor in an interaction
// has a spread; a sign-changing effect has mu* above |mu|.
TEST(MorrisEffects, RanksTheGFunctionsFactors) {
  const std::vector<double> weights = {0, 1, 9, 99};
  const MorrisDesign design(40, weights.size(), 4, 11);
  const MorrisEstimates estimates = estimateMorris(
      design,
      outputs(design,
              [&weights](const double* u) {
                double product = 1;
                for (std::size_t i = 0; i < weights.size(); ++i) {
                  product *= (std::fabs(4 * u[i] - 2) + weights[i]) /
                             (1 + weights[i]);
                }
                return product;
              }),
      defaultBootstrap());
  for (std::size_t i = 1; i < weights.size(); ++i) {
    EXPECT_GT(estimates.muStar[i - 1], estimates.muStar[i]) << i;
  }
  EXPECT_GT(estimates.sigma[0], 0.0);
  EXPECT_GT(estimates.muStar[0], std::fabs(estimates.mu[0]));
  for (std::size_t i = 0; i < weights.size(); ++i) {
    EXPECT_GT(estimates.muStarConf[i], 0.0) << i;
  }
}

// A trajectory with an undefined run is left out whole, counted; with
// fewer than two left every statistic is NaN.
TEST(MorrisEffects, UndefinedRunsDropTheirTrajectories) {
  const std::size_t k = 3;
  const MorrisDesign design(5, k, 4, 2);
  const TestFunction sum = [](const double* x) { return x[0] + 2 * x[1] - x[2]; };
  struct Case {
    const char* name;
    std::vector<std::size_t> holes;  // runs made undefined
    std::size_t dropped;
    std::size_t undefined;
    bool estimable;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, 0, true},
      {"first run", {0}, 1, 1, true},
      {"last run of the last trajectory", {5 * (k + 1) - 1}, 1, 1, true},
      {"two runs of one trajectory", {4, 5}, 1, 2, true},
      {"four trajectories", {0, 4, 8, 12}, 4, 4, false},
  };
  for (const Case& c : cases) {
    std::vector<double> values = outputs(design, sum);
    for (std::size_t run : c.holes) values[run] = nan;
    const MorrisEstimates estimates = estimateMorris(design, values, defaultBootstrap());
    EXPECT_EQ(estimates.droppedTrajectories, c.dropped) << c.name;
    EXPECT_EQ(estimates.undefinedRuns, c.undefined) << c.name;
    EXPECT_EQ(estimates.keptTrajectories, 5 - c.dropped) << c.name;
    for (std::size_t i = 0; i < k; ++i) {
      EXPECT_EQ(std::isnan(estimates.muStar[i]), !c.estimable) << c.name;
      EXPECT_EQ(std::isnan(estimates.sigma[i]), !c.estimable) << c.name;
      EXPECT_EQ(std::isnan(estimates.muStarConf[i]), !c.estimable) << c.name;
    }
    if (c.estimable) {
      EXPECT_NEAR(estimates.mu[1], 2, 1e-12) << c.name;
    }
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
