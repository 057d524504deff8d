#include "core/analyses/bootstrap.h"

#include <cmath>
#include <limits>

#include "core/analyses/keyed_random.h"

namespace tamru {
namespace fit {

std::vector<std::size_t> resampleUnits(std::uint64_t key, std::size_t resample,
                                       std::size_t units) {
  KeyedRandom random(partKey(key, resample));
  std::vector<std::size_t> drawn(units);
  for (std::size_t& unit : drawn) unit = random.index(units);
  return drawn;
}

double sampleStandardDeviation(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (double x : values) sum += x;
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  for (double x : values) squares += (x - mean) * (x - mean);
  return std::sqrt(squares / static_cast<double>(n - 1));
}

std::vector<double> bootstrapHalfWidths(
    const BootstrapSettings& settings, std::size_t units, std::size_t count,
    const std::function<void(const std::vector<std::size_t>& units,
                             double* out)>& estimate) {
  std::vector<std::vector<double>> estimates(
      count, std::vector<double>(settings.resamples));
  std::vector<double> one(count);
  if (units >= 2) {
    for (std::size_t r = 0; r < settings.resamples; ++r) {
      estimate(resampleUnits(settings.key, r, units), one.data());
      for (std::size_t i = 0; i < count; ++i) estimates[i][r] = one[i];
    }
  }
  std::vector<double> halfWidths(count);
  for (std::size_t i = 0; i < count; ++i) {
    halfWidths[i] = units < 2 ? std::numeric_limits<double>::quiet_NaN()
                              : settings.z *
                                    sampleStandardDeviation(estimates[i]);
  }
  return halfWidths;
}

}  // namespace fit
}  // namespace tamru
