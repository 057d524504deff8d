#include "core/analyses/morris_effects.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tamru {
namespace fit {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// effects[i][t]: the effect of factor i in the t-th kept trajectory.
std::vector<std::vector<double>> keptEffects(const MorrisDesign& design,
                                             const std::vector<double>& values,
                                             MorrisEstimates& counts) {
  const std::size_t k = design.factors();
  std::vector<std::vector<double>> effects(k);
  for (std::size_t t = 0; t < design.trajectories(); ++t) {
    const double* y = values.data() + t * (k + 1);
    std::size_t undefined = 0;
    for (std::size_t m = 0; m <= k; ++m) {
      if (std::isnan(y[m])) ++undefined;
    }
    if (undefined > 0) {
      counts.undefinedRuns += undefined;
      ++counts.droppedTrajectories;
      continue;
    }
    for (std::size_t m = 1; m <= k; ++m) {
      effects[design.moved(t, m)].push_back((y[m] - y[m - 1]) /
                                            design.move(t, m));
    }
  }
  counts.keptTrajectories = design.trajectories() - counts.droppedTrajectories;
  return effects;
}

double meanOf(const std::vector<double>& effects,
              const std::vector<std::size_t>& units, bool absolute) {
  double sum = 0;
  for (std::size_t t : units) sum += absolute ? std::fabs(effects[t]) : effects[t];
  return sum / static_cast<double>(units.size());
}

}  // namespace

MorrisEstimates estimateMorris(const MorrisDesign& design,
                               const std::vector<double>& values,
                               const BootstrapSettings& bootstrap) {
  if (values.size() != design.runs()) {
    throw std::invalid_argument("one output a run of the design is needed");
  }
  MorrisEstimates result;
  const std::vector<std::vector<double>> effects =
      keptEffects(design, values, result);
  const std::size_t kept = result.keptTrajectories;
  std::vector<std::size_t> all(kept);
  for (std::size_t t = 0; t < kept; ++t) all[t] = t;
  for (const std::vector<double>& factor : effects) {
    const bool enough = kept >= 2;
    const double mu = enough ? meanOf(factor, all, false) : notANumber;
    double squares = 0;
    for (double e : factor) squares += (e - mu) * (e - mu);
    result.mu.push_back(mu);
    result.muStar.push_back(enough ? meanOf(factor, all, true) : notANumber);
    result.sigma.push_back(
        enough ? std::sqrt(squares / static_cast<double>(kept - 1))
               : notANumber);
  }
  result.muStarConf = bootstrapHalfWidths(
      bootstrap, kept, design.factors(),
      [&effects](const std::vector<std::size_t>& units, double* out) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
          out[i] = meanOf(effects[i], units, true);
        }
      });
  return result;
}

}  // namespace fit
}  // namespace tamru
