#pragma once
// Confidence intervals of an index by the bootstrap (B. Efron and R. J.
// Tibshirani, "An Introduction to the Bootstrap", Chapman & Hall 1993,
// chapters 6 and 13): the estimator is applied to `resamples` resamples of
// the sample units (rows of a Sobol' design, trajectories of a Morris
// design) drawn with replacement, and the interval's half-width is
// z * the standard deviation of those estimates (n - 1 divisor), z the
// standard normal quantile of the two-sided level. Half-widths are what
// the tables show beside each index.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tamru {
namespace fit {

struct BootstrapSettings {
  std::size_t resamples;
  double z;  // the quantile of the level: 1.959963984540054 for 95 %
  std::uint64_t key;  // of the resamples' random numbers
};

// The indexes of `units` units drawn with replacement: resample r of a
// key is the same whatever else is drawn.
std::vector<std::size_t> resampleUnits(std::uint64_t key, std::size_t resample,
                                       std::size_t units);

// The half-widths of the estimates' intervals: estimate(units, out) writes
// `count` estimates from the sample units listed in units. NaN for an
// estimate that is NaN in some resample, and for all when there are fewer
// than two resamples or units.
std::vector<double> bootstrapHalfWidths(
    const BootstrapSettings& settings, std::size_t units, std::size_t count,
    const std::function<void(const std::vector<std::size_t>& units,
                             double* out)>& estimate);

// The standard deviation of values (n - 1 divisor, mean first); NaN for
// fewer than two.
double sampleStandardDeviation(const std::vector<double>& values);

}  // namespace fit
}  // namespace tamru
