#include "core/scores/log_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamru {
namespace fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Five steps, the third unobserved: two runs of two scored steps.
const std::vector<double> observed{1.0, 2.0, -999, 1.5, 3.0};
const std::vector<double> simulated{1.2, 1.7, 2.0, 1.4, 2.5};
constexpr Period wholeSeries{0, 4};

struct ClosedForm {
  Likelihood likelihood;
  std::vector<double> errors;
  double expected;
};

// Expected values: the log density of the residuals of each run under a
// multivariate normal of covariance diag(sigma) R diag(sigma), R_ij =
// phi^|i-j| / (1 - phi^2), from its determinant and a linear solve
// (numpy), not from the step-by-step sum the library evaluates.
TEST(LogLikelihood, AgreesWithTheMultivariateNormalOfEachRunOfObservations) {
  const std::vector<ClosedForm> cases{
      {Likelihood::gaussian, {0.5}, -1.6831654105789096},
      {Likelihood::heteroscedastic, {0.2, 0.1}, -0.8493063499335929},
      {Likelihood::heteroscedasticAr1, {0.2, 0.1, 0}, -0.8493063499335929},
      {Likelihood::heteroscedasticAr1, {0.2, 0.1, 0.6}, -1.4035690752435173},
      {Likelihood::heteroscedasticAr1, {0.2, 0.1, -0.3}, -0.8896292180640819},
  };
  for (const ClosedForm& c : cases) {
    SCOPED_TRACE(likelihoodKey(c.likelihood));
    EXPECT_NEAR(logLikelihood(c.likelihood, c.errors.data(), observed.data(),
                              simulated.data(), wholeSeries),
                c.expected, 1e-12);
  }
}

// The first scored step of a period starts a run even when the step
// before it is observed: its predecessor lies outside the period.
TEST(LogLikelihood, APeriodStartsARunOfItsOwn) {
  const std::vector<double> errors{0.2, 0.1, 0.6};
  const double tail = logLikelihood(Likelihood::heteroscedasticAr1,
                                    errors.data(), observed.data(),
                                    simulated.data(), Period{3, 4});
  const double whole =
      logLikelihood(Likelihood::heteroscedasticAr1, errors.data(),
                    observed.data(), simulated.data(), wholeSeries);
  const double head =
      logLikelihood(Likelihood::heteroscedasticAr1, errors.data(),
                    observed.data(), simulated.data(), Period{0, 1});
  EXPECT_NEAR(head + tail, whole, 1e-12);
  EXPECT_EQ(logLikelihood(Likelihood::heteroscedasticAr1, errors.data(),
                          observed.data(), simulated.data(), Period{2, 2}),
            0.0);
}

struct Rejected {
  const char* why;
  Likelihood likelihood;
  std::vector<double> errors;
  std::vector<double> simulated;
};

// What sampling must reject is -infinity, never a NaN that would poison a
// chain's acceptance.
TEST(LogLikelihood, UnusableSimulationsAndErrorsGiveMinusInfinity) {
  const std::vector<Rejected> cases{
      {"NaN flow", Likelihood::gaussian, {0.5}, {1.2, nan, 2.0, 1.4, 2.5}},
      {"infinite flow", Likelihood::heteroscedastic, {0.2, 0.1},
       {1.2, 1.7, 2.0, inf, 2.5}},
      {"NaN flow at an unobserved step", Likelihood::gaussian, {0.5},
       {1.2, 1.7, nan, 1.4, 2.5}},
      {"a NaN flow under AR(1)", Likelihood::heteroscedasticAr1,
       {0.2, 0.1, 0.5}, {1.2, 1.7, 2.0, 1.4, nan}},
      {"sigma 0", Likelihood::gaussian, {0}, simulated},
      {"sigma NaN", Likelihood::gaussian, {nan}, simulated},
      {"negative growth", Likelihood::heteroscedastic, {0.2, -0.1}, simulated},
      {"phi 1", Likelihood::heteroscedasticAr1, {0.2, 0.1, 1}, simulated},
      {"phi -1", Likelihood::heteroscedasticAr1, {0.2, 0.1, -1}, simulated},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(logLikelihood(c.likelihood, c.errors.data(), observed.data(),
                            c.simulated.data(), wholeSeries),
              -inf);
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
