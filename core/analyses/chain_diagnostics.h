#pragma once
// Whether Markov chains have mixed, and how many independent draws they
// are worth: the split potential scale reduction R-hat and the effective
// sample size of Gelman et al., Bayesian Data Analysis, 3rd ed. (2013),
// section 11.4, for one parameter at a time.
//
// The n draws of each of the chains are split into a first and a second
// half of h = floor(n / 2) draws each (the middle draw of an odd n is left
// out), giving m = 2 * chains sequences of h draws psi_ij:
//   B = h / (m - 1) * sum_j (mean_j - mean)^2
//   W = 1 / m * sum_j s_j^2,  s_j^2 = 1 / (h - 1) * sum_i (psi_ij - mean_j)^2
//   var+ = (h - 1) / h * W + B / h
//   R-hat = sqrt(var+ / W)
// and, over the same sequences,
//   V_t = 1 / (m (h - t)) * sum_j sum_{i = t+1..h} (psi_ij - psi_(i-t)j)^2
//   rho_t = 1 - V_t / (2 var+)
//   ESS = m h / (1 + 2 sum_{t = 1..T} rho_t)
// T the first odd t at which rho_(t+1) + rho_(t+2) < 0, else the last lag
// that has both (t + 2 < h). Sums run in ascending order of sequence and
// draw. Both are NaN when W is 0 (a parameter that never moved): such
// chains have not mixed.

#include <cstddef>
#include <vector>

namespace tamru {
namespace fit {

// values[c * draws + i]: draw i of chain c; at least 2 chains and 4 draws.
double splitRhat(const std::vector<double>& values, std::size_t chains,
                 std::size_t draws);
double effectiveSampleSize(const std::vector<double>& values,
                           std::size_t chains, std::size_t draws);

}  // namespace fit
}  // namespace tamru
