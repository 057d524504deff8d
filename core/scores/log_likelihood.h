#pragma once
// The log-likelihood of the observed discharge given a simulated one and an
// error model (core/tables/likelihoods.h), over the scored steps of a
// period: the steps whose observation is present (see isObservation in
// core/scores/scores.h), in ascending step order.
//
// With e_t = o_t - s_t the residual of a scored step t:
//   gaussian:            sigma_t = sigma
//   heteroscedastic:     sigma_t = sigma0 + sigma1 * s_t
//   heteroscedastic_ar1: sigma_t as heteroscedastic, and the standardised
//                        residuals eta_t = e_t / sigma_t follow
//                        eta_t = phi * eta_(t-1) + a_t, a_t ~ N(0, 1)
// Each scored step adds, in this order of operations,
//   l_t = -0.5 * (a_t * a_t) - log(sigma_t) - 0.5 * log(2 pi)
// with a_t = eta_t for the independent likelihoods and for the AR(1) one
// a_t = eta_t - phi * eta_(t-1); the first scored step of every run of
// consecutive scored steps (a missing observation breaks a run) has no
// predecessor and takes the stationary variance 1 / (1 - phi^2) instead:
//   l_t = -0.5 * ((1 - phi * phi) * (eta_t * eta_t)) - log(sigma_t)
//         - 0.5 * log(2 pi) + 0.5 * log(1 - phi * phi)
// The term -log(sigma_t), summed over the steps, is the Jacobian of the
// change from the residuals e_t to the standardised eta_t. The form is
// that of Schoups and Vrugt (2010, Water Resour. Res. 46, W10531) without
// its skew, kurtosis and bias terms.
//
// The log-likelihood is -infinity (a proposal that sampling rejects, never
// a NaN) when the simulation has a NaN or an infinity at any step of the
// period, an error parameter lies outside its domain or a sigma_t is not
// above zero; 0 when no step of the period is observed.

#include <cstddef>

#include "core/scores/period.h"
#include "core/tables/likelihoods.h"

namespace tamru {
namespace fit {

// An error model's parameters by name: sigma0 = sigma and sigma1 = 0 for
// the gaussian one; phi = 0 without autocorrelation.
struct ErrorModel {
  double sigma0 = 0;
  double sigma1 = 0;
  double phi = 0;
  bool autocorrelated = false;
  // sigma_t of a step whose simulated flow is simulated.
  double sigmaAt(double simulated) const { return sigma0 + sigma1 * simulated; }
};
// errors as logLikelihood takes them.
ErrorModel errorModelOf(Likelihood likelihood, const double* errors);

// errors: the likelihood's error parameters in the order of its row of
// likelihoodTable(). observed and simulated are read from period.first to
// period.last.
double logLikelihood(Likelihood likelihood, const double* errors,
                     const double* observed, const double* simulated,
                     Period period);

}  // namespace fit
}  // namespace tamru
