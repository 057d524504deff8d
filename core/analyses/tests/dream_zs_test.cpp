#include "core/analyses/dream_zs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tamru {
namespace fit {
namespace {

using Points = std::vector<std::vector<double>>;

// A 2-D normal of mean (1, -2), standard deviations 1 and 2, correlation
// 0.6, well inside the box [-10, 10]^2.
constexpr double meanX = 1, meanY = -2, sdX = 1, sdY = 2, rho = 0.6;

void gaussian(const Points& points, std::vector<double>& densities) {
  densities.clear();
  for (const std::vector<double>& p : points) {
    const double u = (p[0] - meanX) / sdX;
    const double v = (p[1] - meanY) / sdY;
    densities.push_back(-(u * u - 2 * rho * u * v + v * v) /
                        (2 * (1 - rho * rho)));
  }
}

const std::vector<double> wideLower{-10, -10};
const std::vector<double> wideUpper{10, 10};

DreamSettings settingsOf(std::uint64_t budget, double rhat = 0) {
  DreamSettings settings;
  settings.budget = budget;
  settings.rhatLimit = rhat;
  settings.seed = 7;
  return settings;
}

struct Moments {
  std::vector<double> mean;
  std::vector<double> variance;
  double covariance = 0;
};

// Of the draws after burn-in, every chain.
Moments momentsOf(const DreamResult& result) {
  const DreamState& s = result.state;
  Moments m{std::vector<double>(s.dimension), std::vector<double>(s.dimension)};
  double count = 0;
  for (std::size_t g = result.burnIn; g < s.generations; ++g) {
    for (std::size_t c = 0; c < s.chains; ++c) {
      for (std::size_t j = 0; j < s.dimension; ++j) {
        m.mean[j] += s.draws[(g * s.chains + c) * s.dimension + j];
      }
      count += 1;
    }
  }
  for (double& x : m.mean) x /= count;
  for (std::size_t g = result.burnIn; g < s.generations; ++g) {
    for (std::size_t c = 0; c < s.chains; ++c) {
      const double* p = &s.draws[(g * s.chains + c) * s.dimension];
      for (std::size_t j = 0; j < s.dimension; ++j) {
        m.variance[j] += (p[j] - m.mean[j]) * (p[j] - m.mean[j]) / count;
      }
      if (s.dimension == 2) {
        m.covariance += (p[0] - m.mean[0]) * (p[1] - m.mean[1]) / count;
      }
    }
  }
  return m;
}

// Within four Monte Carlo standard errors sd / sqrt(ESS) of the mean, and
// the variances and covariance within a fifth.
TEST(DreamZs, RecoversTheMeanAndCovarianceOfACorrelatedNormal) {
  const DreamResult result =
      sampleDreamZs(gaussian, wideLower, wideUpper, settingsOf(60000));
  EXPECT_EQ(result.stop, DreamStop::budget);
  EXPECT_EQ(result.state.evaluations, 60000u);
  EXPECT_EQ(result.burnIn, result.state.generations / 2);
  const Moments m = momentsOf(result);
  EXPECT_NEAR(m.mean[0], meanX, 4 * sdX / std::sqrt(result.ess[0]));
  EXPECT_NEAR(m.mean[1], meanY, 4 * sdY / std::sqrt(result.ess[1]));
  EXPECT_NEAR(m.variance[0], sdX * sdX, 0.2 * sdX * sdX);
  EXPECT_NEAR(m.variance[1], sdY * sdY, 0.2 * sdY * sdY);
  EXPECT_NEAR(m.covariance, rho * sdX * sdY, 0.2 * rho * sdX * sdY);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_LT(result.rhat[j], 1.05);
    EXPECT_GT(result.ess[j], 500);
    EXPECT_GT(result.dimensionAcceptance[j], 0.1);
  }
  for (double a : result.chainAcceptance) {
    EXPECT_GT(a, 0.1);
    EXPECT_LT(a, 0.9);
  }
}

// An exponential density exp(-x / 0.1) on [0, 1] piles up against the
// lower bound: reflection keeps every draw inside and the truncated mean,
// 0.1 - e^-10 / (1 - e^-10), is met.
void againstTheBound(const Points& points, std::vector<double>& densities) {
  densities.clear();
  for (const std::vector<double>& p : points) {
    densities.push_back(-p[0] / 0.1 - p[1] / 0.1);
  }
}

TEST(DreamZs, ReflectionKeepsDrawsInsideAndMeetsATargetAtItsBound) {
  const std::vector<double> lower{0, 0}, upper{1, 1};
  const DreamResult result =
      sampleDreamZs(againstTheBound, lower, upper, settingsOf(30000));
  for (std::size_t k = 0; k < result.state.draws.size(); ++k) {
    ASSERT_GE(result.state.draws[k], 0);
    ASSERT_LE(result.state.draws[k], 1);
  }
  const double truncatedMean = 0.1 - std::exp(-10) / (1 - std::exp(-10));
  const Moments m = momentsOf(result);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_NEAR(m.mean[j], truncatedMean,
                4 * truncatedMean / std::sqrt(result.ess[j]));
  }
}

TEST(DreamZs, ReflectionFoldsAcrossEitherEndAsOftenAsItTakes) {
  struct Fold {
    double x, expected;
  };
  const std::vector<Fold> folds{{0.25, 0.25}, {-0.25, 0.25}, {1.25, 0.75},
                                {2.25, 0.25}, {-1.25, 0.75}, {0, 0},
                                {1, 1},       {3, 1},        {-2, 0}};
  for (const Fold& f : folds) {
    SCOPED_TRACE(f.x);
    EXPECT_DOUBLE_EQ(reflectIntoBounds(f.x, 0, 1), f.expected);
  }
  EXPECT_DOUBLE_EQ(reflectIntoBounds(13, 10, 12), 11);
}

// The draws are the states the chains kept: each one the draw before it,
// or the proposal of its generation, accepted with the density the target
// gave that proposal; rejected proposals never appear.
TEST(DreamZs, EveryDrawIsItsPredecessorOrAnAcceptedProposal) {
  std::vector<Points> batches;
  std::vector<std::vector<double>> densities;
  DreamObserver observer;
  observer.evaluated = [&](const Points& points,
                           const std::vector<double>& d) {
    batches.push_back(points);
    densities.push_back(d);
  };
  const DreamResult result = sampleDreamZs(
      gaussian, wideLower, wideUpper, settingsOf(600), observer);
  const DreamState& s = result.state;
  ASSERT_EQ(batches.size(), s.generations);
  std::size_t accepted = 0, rejected = 0;
  for (std::size_t g = 1; g < s.generations; ++g) {
    for (std::size_t c = 0; c < s.chains; ++c) {
      const double* draw = &s.draws[(g * s.chains + c) * s.dimension];
      const double* before = &s.draws[((g - 1) * s.chains + c) * s.dimension];
      const std::size_t k = g * s.chains + c;
      if (s.accepted[k]) {
        ++accepted;
        EXPECT_EQ(std::vector<double>(draw, draw + s.dimension), batches[g][c]);
        EXPECT_EQ(s.logDensities[k], densities[g][c]);
      } else {
        ++rejected;
        EXPECT_EQ(std::vector<double>(draw, draw + s.dimension),
                  std::vector<double>(before, before + s.dimension));
        EXPECT_EQ(s.logDensities[k], s.logDensities[k - s.chains]);
      }
    }
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(rejected, 0u);
}

// A target that gives NaN or -infinity somewhere: those proposals are
// rejected, and no NaN reaches a chain.
TEST(DreamZs, ProposalsWithoutDensityAreRejectedNotPropagated) {
  const LogDensity holes = [](const Points& points,
                              std::vector<double>& densities) {
    gaussian(points, densities);
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (points[k][0] > 1.5) {
        densities[k] = points[k][1] > -2
                           ? std::numeric_limits<double>::quiet_NaN()
                           : -std::numeric_limits<double>::infinity();
      }
    }
  };
  const DreamResult result =
      sampleDreamZs(holes, wideLower, wideUpper, settingsOf(3000));
  const DreamState& s = result.state;
  for (std::size_t k = s.chains; k < s.logDensities.size(); ++k) {
    EXPECT_FALSE(std::isnan(s.logDensities[k]));
    if (s.logDensities[k - s.chains] > -1e300) {
      EXPECT_LE(s.draws[k * s.dimension], 1.5);
    }
  }
}

TEST(DreamZs, TheSameSeedGivesTheSameDrawsAndAResumeGoesOnAsIfNeverStopped) {
  const DreamSettings settings = settingsOf(900);
  const DreamResult whole =
      sampleDreamZs(gaussian, wideLower, wideUpper, settings);
  EXPECT_EQ(sampleDreamZs(gaussian, wideLower, wideUpper, settings).state.draws,
            whole.state.draws);
  DreamObserver stopper;
  std::size_t asked = 0;
  stopper.stopRequested = [&asked] { return ++asked > 100; };
  const DreamResult stopped =
      sampleDreamZs(gaussian, wideLower, wideUpper, settings, stopper);
  EXPECT_EQ(stopped.stop, DreamStop::interrupted);
  EXPECT_EQ(stopped.state.generations, 101u);
  const DreamResult resumed = sampleDreamZs(gaussian, wideLower, wideUpper,
                                            settings, {}, &stopped.state);
  EXPECT_EQ(resumed.state.draws, whole.state.draws);
  EXPECT_EQ(resumed.state.logDensities, whole.state.logDensities);
  EXPECT_EQ(resumed.state.archive, whole.state.archive);
  DreamState drawsAlone = stopped.state;
  drawsAlone.archive.clear();
  rebuildArchive(drawsAlone, wideLower, wideUpper, settings.seed);
  EXPECT_EQ(drawsAlone.archive, stopped.state.archive);
  DreamSettings other = settings;
  other.seed = 8;
  EXPECT_NE(sampleDreamZs(gaussian, wideLower, wideUpper, other).state.draws,
            whole.state.draws);
}

// With a limit, the sampler stops once the chains have mixed, its budget
// unspent, and the second half of its chains meets the limit.
TEST(DreamZs, StopsOnceEverySplitRhatIsBelowTheLimit) {
  const DreamResult result =
      sampleDreamZs(gaussian, wideLower, wideUpper, settingsOf(60000, 1.2));
  EXPECT_EQ(result.stop, DreamStop::converged);
  EXPECT_LT(result.state.evaluations, 60000u);
  for (double r : result.rhat) EXPECT_LT(r, 1.2);
}

TEST(DreamZs, UnusableSettingsAreRefusedBeforeAnyEvaluation) {
  bool evaluated = false;
  const LogDensity watched = [&](const Points& p, std::vector<double>& d) {
    evaluated = true;
    gaussian(p, d);
  };
  DreamSettings twoChains = settingsOf(600);
  twoChains.chains = 2;
  DreamSettings noPair = settingsOf(600);
  noPair.pairs = 0;
  DreamSettings tooManyPairs = settingsOf(600);
  tooManyPairs.pairs = 11;
  const std::vector<DreamSettings> refused{
      twoChains, noPair, tooManyPairs, settingsOf(29), settingsOf(600, 1.0),
      settingsOf(600, -1)};
  for (const DreamSettings& settings : refused) {
    EXPECT_THROW(sampleDreamZs(watched, wideLower, wideUpper, settings),
                 std::invalid_argument);
  }
  EXPECT_THROW(sampleDreamZs(watched, {}, {}, settingsOf(600)),
               std::invalid_argument);
  EXPECT_THROW(sampleDreamZs(watched, {0, 1}, {0, 2}, settingsOf(600)),
               std::invalid_argument);
  EXPECT_FALSE(evaluated);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
