#include "core/scores/log_likelihood.h"

#include <cmath>
#include <limits>

#include "core/scores/scores.h"

namespace tamru {
namespace fit {

namespace {

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
// 0.5 * log(2 pi), to the last bit of the double nearest it.
const double halfLogTwoPi = 0.5 * std::log(2 * 3.141592653589793);

bool errorsInDomain(Likelihood likelihood, const double* errors) {
  const LikelihoodRow& row = likelihoodRow(likelihood);
  for (std::size_t k = 0; k < row.errors.size(); ++k) {
    if (!errorParameterRow(row.errors[k]).domain.contains(errors[k])) {
      return false;
    }
  }
  return true;
}

bool finiteOver(const double* simulated, Period period) {
  for (std::size_t t = period.first; t <= period.last; ++t) {
    if (!std::isfinite(simulated[t])) return false;
  }
  return true;
}

}  // namespace

ErrorModel errorModelOf(Likelihood likelihood, const double* errors) {
  ErrorModel model;
  const LikelihoodRow& row = likelihoodRow(likelihood);
  for (std::size_t k = 0; k < row.errors.size(); ++k) {
    switch (row.errors[k]) {
      case ErrorParameter::sigma:
      case ErrorParameter::sigma0:
        model.sigma0 = errors[k];
        break;
      case ErrorParameter::sigma1:
        model.sigma1 = errors[k];
        break;
      case ErrorParameter::phi:
        model.phi = errors[k];
        model.autocorrelated = true;
        break;
    }
  }
  return model;
}

double logLikelihood(Likelihood likelihood, const double* errors,
                     const double* observed, const double* simulated,
                     Period period) {
  if (!errorsInDomain(likelihood, errors) || !finiteOver(simulated, period)) {
    return minusInfinity;
  }
  const ErrorModel model = errorModelOf(likelihood, errors);
  const double stationary = 1 - model.phi * model.phi;
  const double halfLogStationary = 0.5 * std::log(stationary);
  double total = 0;
  double previous = 0;  // eta of the step before, when it was scored
  bool runGoesOn = false;
  for (std::size_t t = period.first; t <= period.last; ++t) {
    if (!isObservation(observed[t])) {
      runGoesOn = false;
      continue;
    }
    const double sigma = model.sigmaAt(simulated[t]);
    if (!(sigma > 0) || !std::isfinite(sigma)) return minusInfinity;
    const double eta = (observed[t] - simulated[t]) / sigma;
    double step;
    if (!model.autocorrelated) {
      step = -0.5 * (eta * eta) - std::log(sigma) - halfLogTwoPi;
    } else if (runGoesOn) {
      const double a = eta - model.phi * previous;
      step = -0.5 * (a * a) - std::log(sigma) - halfLogTwoPi;
    } else {
      step = -0.5 * (stationary * (eta * eta)) - std::log(sigma) -
             halfLogTwoPi + halfLogStationary;
    }
    total += step;
    previous = eta;
    runGoesOn = true;
  }
  return std::isnan(total) ? minusInfinity : total;
}

}  // namespace fit
}  // namespace tamru
