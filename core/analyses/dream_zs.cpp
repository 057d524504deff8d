#include "core/analyses/dream_zs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/analyses/chain_diagnostics.h"
#include "core/analyses/keyed_random.h"

namespace tamru {
namespace fit {

namespace {

using Point = std::vector<double>;

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// Vrugt (2016), table 3 and section 4: the archive starts with ten points
// a dimension and takes the chains' states every tenth generation; the
// jump rate is 1 every fifth generation, so that chains hop between modes.
constexpr std::size_t archivePerDimension = 10;
constexpr std::size_t archiveEvery = 10;
constexpr std::size_t unitJumpEvery = 5;
constexpr double snookerProbability = 0.1;
constexpr double snookerLow = 1.2;
constexpr double snookerHigh = 2.2;
constexpr double jumpSpread = 0.1;      // lambda ~ U(-0.1, 0.1)
constexpr double jitter = 1e-12;        // zeta's standard deviation
constexpr std::array<double, crossoverCount> crossovers{1.0 / 3, 2.0 / 3, 1};
// The crossover adapts over the first tenth of the budget's generations;
// convergence is looked for only once the second half of the chains lies
// beyond it.
constexpr std::size_t adaptingShare = 10;
// The part of the seed the sampler draws from (the band's noise has
// another).
constexpr std::uint64_t samplerPart = 0;

std::size_t adaptingGenerations(const DreamSettings& settings) {
  return static_cast<std::size_t>(settings.budget / settings.chains /
                                  adaptingShare);
}

void checkSettings(const std::vector<double>& lower,
                   const std::vector<double>& upper,
                   const DreamSettings& settings) {
  if (lower.empty() || lower.size() != upper.size()) {
    throw std::invalid_argument("nothing to sample: every parameter is fixed");
  }
  for (std::size_t j = 0; j < lower.size(); ++j) {
    if (!std::isfinite(lower[j]) || !std::isfinite(upper[j]) ||
        !(lower[j] < upper[j])) {
      throw std::invalid_argument("the sampled box needs finite bounds, "
                                  "each lower one below its upper one");
    }
  }
  if (settings.chains < minimumChains) {
    throw std::invalid_argument("--chains " + std::to_string(settings.chains) +
                                ": at least " + std::to_string(minimumChains));
  }
  const std::size_t archive = archivePerDimension * lower.size();
  if (settings.pairs < 1 || 2 * settings.pairs > archive) {
    throw std::invalid_argument(
        std::to_string(settings.pairs) + " difference pairs: from 1 to " +
        std::to_string(archive / 2) + " for " + std::to_string(lower.size()) +
        " sampled parameters");
  }
  if (settings.budget < minimumDreamBudget(settings.chains)) {
    throw std::invalid_argument(
        "--budget " + std::to_string(settings.budget) + ": at least " +
        std::to_string(minimumDreamBudget(settings.chains)) + " runs for " +
        std::to_string(settings.chains) + " chains");
  }
  if (!(settings.rhatLimit > 1) && settings.rhatLimit != 0) {
    throw std::invalid_argument("--rhat must be above 1, or 0 to spend the "
                                "whole budget");
  }
}

Point fromPrior(KeyedRandom& random, const std::vector<double>& lower,
                const std::vector<double>& upper) {
  Point point(lower.size());
  for (std::size_t j = 0; j < point.size(); ++j) {
    point[j] =
        std::min(upper[j], lower[j] + random.uniform() * (upper[j] - lower[j]));
  }
  return point;
}

// The first archive, M0 points from the prior: the seed's first numbers.
std::vector<double> firstArchive(KeyedRandom& random,
                                 const std::vector<double>& lower,
                                 const std::vector<double>& upper) {
  std::vector<double> archive;
  for (std::size_t k = 0; k < archivePerDimension * lower.size(); ++k) {
    const Point z = fromPrior(random, lower, upper);
    archive.insert(archive.end(), z.begin(), z.end());
  }
  return archive;
}

// values[c * kept + i]: dimension j of chain c's draw burnIn + i.
std::vector<double> keptValues(const DreamState& state, std::size_t burnIn,
                               std::size_t j) {
  const std::size_t kept = state.generations - burnIn;
  std::vector<double> values(state.chains * kept);
  for (std::size_t c = 0; c < state.chains; ++c) {
    for (std::size_t i = 0; i < kept; ++i) {
      values[c * kept + i] =
          state.draws[((burnIn + i) * state.chains + c) * state.dimension + j];
    }
  }
  return values;
}

class Sampler {
 public:
  Sampler(const LogDensity& target, const std::vector<double>& lower,
          const std::vector<double>& upper, const DreamSettings& settings,
          const DreamObserver& observer)
      : target_(target),
        lower_(lower),
        upper_(upper),
        settings_(settings),
        observer_(observer),
        adapting_(adaptingGenerations(settings)) {}

  // The archive from the prior, then the chains' starts from it,
  // evaluated as one batch.
  void start(DreamState& state) {
    state.chains = settings_.chains;
    state.dimension = lower_.size();
    state.crossoverWeights.fill(1.0 / crossoverCount);
    KeyedRandom random(partKey(settings_.seed, samplerPart));
    state.archive = firstArchive(random, lower_, upper_);
    std::vector<Point> starts;
    for (std::size_t c = 0; c < settings_.chains; ++c) {
      starts.push_back(fromPrior(random, lower_, upper_));
    }
    state.random = random.state();
    const std::vector<double> densities = evaluate(starts);
    state.evaluations = settings_.chains;
    for (std::size_t c = 0; c < settings_.chains; ++c) {
      record(state, starts[c], densities[c], false);
    }
    state.generations = 1;
    if (observer_.generation) observer_.generation(state);
  }

  DreamStop run(DreamState& state) {
    for (;;) {
      if (state.evaluations + settings_.chains > settings_.budget) {
        return DreamStop::budget;
      }
      if (converged(state)) return DreamStop::converged;
      if (observer_.stopRequested && observer_.stopRequested()) {
        return DreamStop::interrupted;
      }
      generation(state);
      if (observer_.generation) observer_.generation(state);
    }
  }

 private:
  struct Proposal {
    Point point;
    double logJacobian = 0;      // of a snooker move
    std::size_t crossover = crossoverCount;  // none: a snooker move
  };

  std::vector<double> evaluate(const std::vector<Point>& points) {
    std::vector<double> densities;
    target_(points, densities);
    densities.resize(points.size(), minusInfinity);
    for (double& d : densities) {
      if (std::isnan(d)) d = minusInfinity;
    }
    if (observer_.evaluated) observer_.evaluated(points, densities);
    return densities;
  }

  static void record(DreamState& state, const Point& point, double density,
                     bool accepted) {
    state.draws.insert(state.draws.end(), point.begin(), point.end());
    state.logDensities.push_back(density);
    state.accepted.push_back(accepted ? 1 : 0);
  }

  static Point current(const DreamState& state, std::size_t chain) {
    const std::size_t first =
        ((state.generations - 1) * state.chains + chain) * state.dimension;
    return Point(state.draws.begin() + first,
                 state.draws.begin() + first + state.dimension);
  }

  static double currentDensity(const DreamState& state, std::size_t chain) {
    return state.logDensities[(state.generations - 1) * state.chains + chain];
  }

  // count different points of the archive.
  static std::vector<std::size_t> archivePoints(const DreamState& state,
                                                std::size_t count,
                                                KeyedRandom& random) {
    const std::size_t size = state.archive.size() / state.dimension;
    std::vector<std::size_t> chosen;
    while (chosen.size() < count) {
      const std::size_t k = random.index(size);
      if (std::find(chosen.begin(), chosen.end(), k) == chosen.end()) {
        chosen.push_back(k);
      }
    }
    return chosen;
  }

  static double archiveValue(const DreamState& state, std::size_t point,
                             std::size_t j) {
    return state.archive[point * state.dimension + j];
  }

  std::size_t crossoverIndex(const DreamState& state,
                             KeyedRandom& random) const {
    const double u = random.uniform();
    double cumulative = 0;
    for (std::size_t m = 0; m + 1 < crossoverCount; ++m) {
      cumulative += state.crossoverWeights[m];
      if (u < cumulative) return m;
    }
    return crossoverCount - 1;
  }

  // x + (1 + lambda_j) gamma sum_i (z_a,i - z_b,i) + zeta_j over the
  // dimensions the crossover picks.
  Proposal parallelMove(const DreamState& state, const Point& x,
                        KeyedRandom& random) const {
    Proposal proposal;
    proposal.point = x;
    proposal.crossover = crossoverIndex(state, random);
    std::vector<std::size_t> moved;
    for (std::size_t j = 0; j < x.size(); ++j) {
      if (random.uniform() < crossovers[proposal.crossover]) moved.push_back(j);
    }
    if (moved.empty()) moved.push_back(random.index(x.size()));
    const std::vector<std::size_t> z =
        archivePoints(state, 2 * settings_.pairs, random);
    const double gamma =
        state.generations % unitJumpEvery == 0
            ? 1.0
            : 2.38 / std::sqrt(2.0 * static_cast<double>(settings_.pairs) *
                               static_cast<double>(moved.size()));
    for (std::size_t j : moved) {
      double difference = 0;
      for (std::size_t i = 0; i < settings_.pairs; ++i) {
        difference +=
            archiveValue(state, z[2 * i], j) - archiveValue(state, z[2 * i + 1], j);
      }
      const double lambda = -jumpSpread + random.uniform() * (2 * jumpSpread);
      const double zeta = jitter * random.normal();
      proposal.point[j] = x[j] + (1 + lambda) * gamma * difference + zeta;
    }
    return proposal;
  }

  // Along the line from an archive point z_a through x, by gamma_s times
  // the projection onto it of the difference of two other archive points;
  // every dimension moves.
  Proposal snookerMove(const DreamState& state, const Point& x,
                       KeyedRandom& random) const {
    Proposal proposal;
    proposal.point = x;
    const std::vector<std::size_t> z = archivePoints(state, 3, random);
    const double gamma = snookerLow + random.uniform() * (snookerHigh - snookerLow);
    Point line(x.size());
    double length = 0;
    double along = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
      line[j] = x[j] - archiveValue(state, z[0], j);
      length += line[j] * line[j];
      along += (archiveValue(state, z[1], j) - archiveValue(state, z[2], j)) *
               line[j];
    }
    if (length == 0) return proposal;
    for (std::size_t j = 0; j < x.size(); ++j) {
      proposal.point[j] = x[j] + gamma * (along / length) * line[j];
    }
    reflect(proposal.point);
    double moved = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
      const double d = proposal.point[j] - archiveValue(state, z[0], j);
      moved += d * d;
    }
    // (|x* - z_a| / |x - z_a|)^(d - 1), in logs; a proposal on z_a itself
    // has no density to move to.
    if (x.size() > 1) {
      proposal.logJacobian =
          moved == 0 ? minusInfinity
                     : static_cast<double>(x.size() - 1) * 0.5 *
                           (std::log(moved) - std::log(length));
    }
    return proposal;
  }

  void reflect(Point& point) const {
    for (std::size_t j = 0; j < point.size(); ++j) {
      point[j] = reflectIntoBounds(point[j], lower_[j], upper_[j]);
    }
  }

  Proposal propose(const DreamState& state, const Point& x,
                   KeyedRandom& random) const {
    if (random.uniform() < snookerProbability) {
      return snookerMove(state, x, random);
    }
    Proposal proposal = parallelMove(state, x, random);
    reflect(proposal.point);
    return proposal;
  }

  // Metropolis in logs: log u < log L* - log L + log J; a chain that has
  // not yet found a positive density takes any proposal that has one.
  static bool accept(double proposed, double current, double logJacobian,
                     double u) {
    if (proposed == minusInfinity) return false;
    if (current == minusInfinity) return true;
    return std::log(u) < proposed - current + logJacobian;
  }

  // The chains' spread in each dimension, which normalises the jumps.
  static Point spread(const DreamState& state) {
    Point sd(state.dimension);
    for (std::size_t j = 0; j < state.dimension; ++j) {
      double mean = 0;
      for (std::size_t c = 0; c < state.chains; ++c) {
        mean += current(state, c)[j];
      }
      mean /= static_cast<double>(state.chains);
      double squares = 0;
      for (std::size_t c = 0; c < state.chains; ++c) {
        const double d = current(state, c)[j] - mean;
        squares += d * d;
      }
      sd[j] = std::sqrt(squares / static_cast<double>(state.chains - 1));
    }
    return sd;
  }

  static double squaredJump(const Point& from, const Point& to,
                            const Point& sd) {
    double sum = 0;
    for (std::size_t j = 0; j < from.size(); ++j) {
      if (sd[j] > 0) {
        const double d = (to[j] - from[j]) / sd[j];
        sum += d * d;
      }
    }
    return sum;
  }

  // Each crossover value in proportion to its mean squared normalised jump
  // (Vrugt 2016, eq. 29), once each has been tried and some chain moved.
  static void adaptCrossover(DreamState& state) {
    std::array<double, crossoverCount> rate{};
    double total = 0;
    for (std::size_t m = 0; m < crossoverCount; ++m) {
      if (state.uses[m] == 0) return;
      rate[m] = state.jumps[m] / state.uses[m];
      total += rate[m];
    }
    if (!(total > 0)) return;
    for (std::size_t m = 0; m < crossoverCount; ++m) {
      state.crossoverWeights[m] = rate[m] / total;
    }
  }

  void generation(DreamState& state) {
    KeyedRandom random(state.random);
    std::vector<Proposal> proposals;
    std::vector<Point> points;
    for (std::size_t c = 0; c < state.chains; ++c) {
      proposals.push_back(propose(state, current(state, c), random));
      points.push_back(proposals.back().point);
    }
    const std::vector<double> densities = evaluate(points);
    const bool adapting = state.generations < adapting_;
    const Point sd = adapting ? spread(state) : Point();
    std::vector<Point> next;
    std::vector<double> nextDensities;
    std::vector<bool> taken;
    for (std::size_t c = 0; c < state.chains; ++c) {
      const Point x = current(state, c);
      const double u = random.uniform();
      const bool yes = accept(densities[c], currentDensity(state, c),
                              proposals[c].logJacobian, u);
      next.push_back(yes ? points[c] : x);
      nextDensities.push_back(yes ? densities[c] : currentDensity(state, c));
      taken.push_back(yes);
      const std::size_t m = proposals[c].crossover;
      if (adapting && m < crossoverCount) {
        state.uses[m] += 1;
        state.jumps[m] += squaredJump(x, next.back(), sd);
      }
    }
    for (std::size_t c = 0; c < state.chains; ++c) {
      record(state, next[c], nextDensities[c], taken[c]);
    }
    state.evaluations += state.chains;
    state.generations += 1;
    state.random = random.state();
    if (adapting) adaptCrossover(state);
    if ((state.generations - 1) % archiveEvery == 0) {
      state.archive.insert(
          state.archive.end(),
          state.draws.end() - static_cast<std::ptrdiff_t>(state.chains *
                                                          state.dimension),
          state.draws.end());
    }
  }

  bool converged(const DreamState& state) const {
    const std::size_t g = state.generations;
    if (settings_.rhatLimit == 0 || (g - 1) % archiveEvery != 0 ||
        g < 2 * adapting_ || g < 8) {
      return false;
    }
    for (std::size_t j = 0; j < state.dimension; ++j) {
      const std::vector<double> values = keptValues(state, g / 2, j);
      if (!(splitRhat(values, state.chains, g - g / 2) <
            settings_.rhatLimit)) {
        return false;
      }
    }
    return true;
  }

  const LogDensity& target_;
  const std::vector<double>& lower_;
  const std::vector<double>& upper_;
  const DreamSettings& settings_;
  const DreamObserver& observer_;
  std::size_t adapting_;
};

}  // namespace

void rebuildArchive(DreamState& state, const std::vector<double>& lower,
                    const std::vector<double>& upper, std::uint64_t seed) {
  KeyedRandom random(partKey(seed, samplerPart));
  state.archive = firstArchive(random, lower, upper);
  const std::size_t row = state.chains * state.dimension;
  for (std::size_t g = archiveEvery; g < state.generations; g += archiveEvery) {
    const auto first = state.draws.begin() + static_cast<std::ptrdiff_t>(g * row);
    state.archive.insert(state.archive.end(), first,
                         first + static_cast<std::ptrdiff_t>(row));
  }
}

std::uint64_t minimumDreamBudget(std::size_t chains) {
  return 10 * static_cast<std::uint64_t>(chains);
}

double reflectIntoBounds(double x, double lower, double upper) {
  if (x >= lower && x <= upper) return x;
  const double width = upper - lower;
  // The position in a mirrored period of two widths.
  double y = std::fmod(x - lower, 2 * width);
  if (y < 0) y += 2 * width;
  if (y > width) y = 2 * width - y;
  return std::min(upper, std::max(lower, lower + y));
}

void diagnose(DreamResult& result) {
  const DreamState& state = result.state;
  const std::size_t kept = state.generations - result.burnIn;
  const std::size_t d = state.dimension;
  const std::size_t n = state.chains;
  result.rhat.assign(d, std::numeric_limits<double>::quiet_NaN());
  result.ess.assign(d, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t j = 0; j < d && kept >= 4; ++j) {
    const std::vector<double> values = keptValues(state, result.burnIn, j);
    result.rhat[j] = splitRhat(values, n, kept);
    result.ess[j] = effectiveSampleSize(values, n, kept);
  }
  const double transitions = static_cast<double>(state.generations - 1);
  result.chainAcceptance.assign(n, 0);
  result.dimensionAcceptance.assign(d, 0);
  for (std::size_t g = 1; g < state.generations; ++g) {
    for (std::size_t c = 0; c < n; ++c) {
      result.chainAcceptance[c] += state.accepted[g * n + c];
      for (std::size_t j = 0; j < d; ++j) {
        if (state.draws[(g * n + c) * d + j] !=
            state.draws[((g - 1) * n + c) * d + j]) {
          result.dimensionAcceptance[j] += 1;
        }
      }
    }
  }
  for (double& a : result.chainAcceptance) a /= transitions;
  for (double& a : result.dimensionAcceptance) {
    a /= transitions * static_cast<double>(n);
  }
}

DreamResult sampleDreamZs(const LogDensity& target,
                          const std::vector<double>& lower,
                          const std::vector<double>& upper,
                          const DreamSettings& settings,
                          const DreamObserver& observer,
                          const DreamState* resume) {
  checkSettings(lower, upper, settings);
  Sampler sampler(target, lower, upper, settings, observer);
  DreamResult result;
  if (resume != nullptr) {
    if (resume->chains != settings.chains ||
        resume->dimension != lower.size() || resume->generations == 0) {
      throw std::invalid_argument("the saved chains are of another sampling");
    }
    result.state = *resume;
  } else {
    sampler.start(result.state);
  }
  result.stop = sampler.run(result.state);
  result.burnIn = result.state.generations / 2;
  diagnose(result);
  return result;
}

}  // namespace fit
}  // namespace tamru
