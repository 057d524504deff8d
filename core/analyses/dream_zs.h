#pragma once
// Posterior sampling by DREAM(ZS): differential evolution Markov chains
// that propose from an archive of past states (ter Braak and Vrugt 2008,
// Stat. Comput. 18, 435-446), with the moves and defaults of Vrugt (2016,
// Environ. Model. Softw. 75, 273-316): a parallel direction from delta
// pairs of archive points with randomised subspace (crossover) and a
// snooker update. The prior is uniform over the box lower..upper; the
// target gives the log-likelihood of a batch of points. See
// docs/sampling.md for every step and its order.
//
// Every random number is drawn on the calling thread, in a fixed order
// from the seed, and every generation's proposals go to the target as one
// batch: the same seed gives the same draws whatever evaluates the batch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tamru {
namespace fit {

// logDensities[k] = log-likelihood of points[k]; -infinity (or NaN, taken
// as -infinity) for a point whose density is zero. Resized by the target.
using LogDensity =
    std::function<void(const std::vector<std::vector<double>>& points,
                       std::vector<double>& logDensities)>;

constexpr std::size_t minimumChains = 3;
constexpr std::size_t defaultChains = 3;
constexpr std::size_t defaultPairs = 1;
constexpr double defaultRhatLimit = 1.2;
constexpr std::size_t crossoverCount = 3;  // CR in {1/3, 2/3, 1}

struct DreamSettings {
  std::size_t chains = defaultChains;
  std::size_t pairs = defaultPairs;  // delta, the difference pairs
  // Target evaluations at most, the chains' starts included; a generation
  // costs one evaluation a chain.
  std::uint64_t budget = 10000;
  // Stops once every dimension's split R-hat over the second half of the
  // chains is below it (checked every archiveEvery generations after the
  // crossover's adaptation); 0: never, the whole budget is spent.
  double rhatLimit = defaultRhatLimit;
  std::uint64_t seed = 1;
};

// The fewest evaluations worth sampling with: the chains' starts and nine
// generations, so that the R-hat of the second half has its 4 draws.
std::uint64_t minimumDreamBudget(std::size_t chains);

// The sampler's whole state, from which it goes on as if never stopped.
// Draws are the chains' states after each generation, the first their
// starts: a rejected proposal repeats the state before it.
struct DreamState {
  std::size_t chains = 0;
  std::size_t dimension = 0;
  std::uint64_t random = 0;  // the generator's state
  std::uint64_t evaluations = 0;
  std::size_t generations = 0;  // draws of each chain so far
  std::vector<double> archive;  // Z: dimension values a point
  // draws[(g * chains + c) * dimension + j]: dimension j of draw g of
  // chain c; logDensities and accepted a value a draw, accepted[...] = 1
  // when draw g > 0 is a proposal accepted (its log-likelihood the one the
  // target gave it).
  std::vector<double> draws;
  std::vector<double> logDensities;
  std::vector<std::uint8_t> accepted;
  // The crossover's probabilities and, while they adapt, the squared
  // normalised jumps and the uses of each.
  std::array<double, crossoverCount> crossoverWeights{};
  std::array<double, crossoverCount> jumps{};
  std::array<double, crossoverCount> uses{};
};

enum class DreamStop { budget, converged, interrupted };

struct DreamResult {
  DreamState state;
  DreamStop stop = DreamStop::budget;
  // The first draws of each chain that are burn-in: the first half,
  // floor(generations / 2); the diagnostics are of the draws after them.
  std::size_t burnIn = 0;
  std::vector<double> rhat;  // a dimension each; NaN with too few draws
  std::vector<double> ess;
  // Share of proposals accepted by each chain, and of transitions in which
  // each dimension moved, over the generations after the starts.
  std::vector<double> chainAcceptance;
  std::vector<double> dimensionAcceptance;
};

struct DreamObserver {
  // After every generation (the starts included): progress, checkpoints.
  std::function<void(const DreamState& state)> generation;
  // Every batch as evaluated, the starts' first.
  std::function<void(const std::vector<std::vector<double>>& points,
                     const std::vector<double>& logDensities)>
      evaluated;
  // Asked before every generation; true stops with DreamStop::interrupted.
  std::function<bool()> stopRequested;
};

// Samples the posterior of target under a uniform prior over the box.
// Throws std::invalid_argument before any evaluation for an empty or not
// finite box, fewer than minimumChains chains, no pair, more pairs than
// the first archive holds, a budget below minimumDreamBudget or an R-hat
// limit neither 0 nor above 1. resume: a state of the same box and settings.
DreamResult sampleDreamZs(const LogDensity& target,
                          const std::vector<double>& lower,
                          const std::vector<double>& upper,
                          const DreamSettings& settings,
                          const DreamObserver& observer = {},
                          const DreamState* resume = nullptr);

// The archive of state from its draws and the seed: the first archive
// drawn again, and the chains' states of every tenth generation. A
// checkpoint keeps the draws, not the archive.
void rebuildArchive(DreamState& state, const std::vector<double>& lower,
                    const std::vector<double>& upper, std::uint64_t seed);

// x folded back into [lower, upper] across its ends, as often as it takes
// (a mirror at each end): lower <= result <= upper.
double reflectIntoBounds(double x, double lower, double upper);

// The diagnostics of the draws after burnIn of state, for DreamResult.
void diagnose(DreamResult& result);

}  // namespace fit
}  // namespace tamru
