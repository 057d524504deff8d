#include "fit/pagmo_search.h"

// Checkpoints. pagmo writes its algorithms out with Boost serialization, but
// its particle swarms leave out their velocities and their memory flag, and
// a text archive cannot read an infinite value back. Every algorithm here is
// deterministic given its seeds and the values it is handed, so a checkpoint
// holds instead the two seeds, the population size and every value handed
// to pagmo so far; resume rebuilds the population and the algorithm from the
// seeds and replays those values, without evaluating, up to the checkpoint.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/algorithms/pso_gen.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/batch_evaluators/member_bfe.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fit/search_state.h"

namespace tamru {
namespace fit {

namespace {

// Thrown from within a pagmo call when the search state refused a batch
// (the observer asked to stop); caught around the whole run.
struct SearchEnded {};

bool sameBits(const Point& a, const pagmo::vector_double& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The values pagmo asks for, in the order it asks. Values replayed from a
// checkpoint come first; then every batch goes to the search state, which
// evaluates, counts and traces it.
class FitnessFeed {
 public:
  FitnessFeed(SearchState& state, std::vector<double> replayed)
      : state_(state), values_(std::move(replayed)) {}

  const SearchState& state() const { return state_; }
  // Every value handed out so far (and, while replaying, those to come).
  const std::vector<double>& values() const { return values_; }
  std::uint64_t handedOut() const { return handedOut_; }
  // Whether the last batch was evaluated rather than replayed.
  bool lastBatchEvaluated() const { return lastBatchEvaluated_; }

  std::vector<double> batch(const std::vector<Point>& points);

  // A rehearsal records the points of a generation asked one at a time;
  // evaluateRehearsal evaluates them as one batch, from which single() then
  // answers the same points asked again.
  void startRehearsal();
  double single(const pagmo::vector_double& point);
  void evaluateRehearsal();
  void expectRehearsalAnswered() const;

 private:
  SearchState& state_;
  std::vector<double> values_;
  std::uint64_t handedOut_ = 0;
  bool lastBatchEvaluated_ = false;

  bool rehearsing_ = false;
  std::vector<Point> rehearsed_;
  std::vector<double> rehearsedValues_;
  std::size_t answered_ = 0;
};

std::vector<double> FitnessFeed::batch(const std::vector<Point>& points) {
  if (points.empty()) return {};
  const std::uint64_t first = handedOut_;
  lastBatchEvaluated_ = first == values_.size();
  if (lastBatchEvaluated_) {
    const std::vector<double> evaluated = state_.evaluate(points, Batch::whole);
    if (evaluated.size() < points.size()) throw SearchEnded{};
    values_.insert(values_.end(), evaluated.begin(), evaluated.end());
  } else if (values_.size() - first < points.size()) {
    throw std::runtime_error(
        "checkpoint: its values end inside a generation of " +
        std::to_string(points.size()));
  }
  handedOut_ += points.size();
  return std::vector<double>(values_.begin() + first,
                             values_.begin() + handedOut_);
}

void FitnessFeed::startRehearsal() {
  rehearsing_ = true;
  rehearsed_.clear();
  answered_ = 0;
}

double FitnessFeed::single(const pagmo::vector_double& point) {
  if (rehearsing_) {
    rehearsed_.push_back(point);
    return 0;  // a stand-in: the rehearsal's outcome is dropped
  }
  if (answered_ == rehearsed_.size() ||
      !sameBits(rehearsed_[answered_], point)) {
    throw std::logic_error(
        "a generation asked for a point its rehearsal did not");
  }
  return rehearsedValues_[answered_++];
}

void FitnessFeed::evaluateRehearsal() {
  rehearsing_ = false;
  rehearsedValues_ = batch(rehearsed_);
}

void FitnessFeed::expectRehearsalAnswered() const {
  if (answered_ != rehearsed_.size()) {
    throw std::logic_error("a generation left points of its rehearsal unasked");
  }
}

// Our problem as pagmo sees it. pagmo copies it into every population, so it
// holds the feed by pointer.
class PagmoProblem {
 public:
  PagmoProblem() = default;  // pagmo requires it
  explicit PagmoProblem(FitnessFeed& feed) : feed_(&feed) {}

  std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
    return {feed_->state().lower(), feed_->state().upper()};
  }

  pagmo::vector_double fitness(const pagmo::vector_double& point) const {
    return {feed_->single(point)};
  }

  // The points of a batch one after the other, as pagmo's batch evaluators
  // hand them over; one value per point.
  pagmo::vector_double batch_fitness(const pagmo::vector_double& flat) const {
    const std::size_t dimension = feed_->state().dimension();
    std::vector<Point> points;
    points.reserve(flat.size() / dimension);
    for (auto start = flat.begin(); start != flat.end(); start += dimension) {
      points.emplace_back(start, start + dimension);
    }
    return feed_->batch(points);
  }

 private:
  FitnessFeed* feed_ = nullptr;
};

struct PagmoMethod {
  std::size_t minimumPopulation;
  // Whether the algorithm hands a whole generation to a batch evaluator;
  // the others ask for one point at a time and are rehearsed.
  bool evaluatesBatches;
};

PagmoMethod pagmoMethod(Method method) {
  switch (method) {
    case Method::cmaes:
      return {5, false};
    case Method::sade:
      return {7, false};
    case Method::pso:
      // A particle and its four neighbours on the ring.
      return {5, true};
    default:
      throw std::invalid_argument(std::string("not a pagmo method: ") +
                                  describe(method));
  }
}

std::size_t usualPopulation(Method method, std::size_t dimension) {
  if (method == Method::cmaes) {
    return 4 + static_cast<std::size_t>(
                   std::floor(3 * std::log(static_cast<double>(dimension))));
  }
  return 10 * dimension;
}

std::size_t populationSize(const SearchSettings& settings,
                           std::size_t dimension) {
  const std::size_t minimum = pagmoMethod(settings.method).minimumPopulation;
  if (settings.populationSize == 0) {
    return std::max(minimum, usualPopulation(settings.method, dimension));
  }
  if (settings.populationSize < minimum) {
    throw std::invalid_argument(
        std::string(describe(settings.method)) +
        " needs a population of at least " + std::to_string(minimum) + ", " +
        std::to_string(settings.populationSize) + " given");
  }
  return settings.populationSize;
}

// One generation per evolve, with memory: what the algorithm adapts (CMA-ES's
// mean, step size and covariance, SADE's F and CR, the swarm's velocities)
// carries over to the next evolve. The other arguments are pagmo's defaults.
pagmo::algorithm makeAlgorithm(Method method, unsigned seed) {
  constexpr unsigned oneGeneration = 1;
  constexpr bool memory = true;
  switch (method) {
    case Method::cmaes: {
      // The bounds are the model's limits: a sampled point beyond them is
      // put on them (force_bounds).
      constexpr bool forceBounds = true;
      return pagmo::algorithm{pagmo::cmaes(oneGeneration, -1, -1, -1, -1, 0.5,
                                           1e-6, 1e-6, memory, forceBounds,
                                           seed)};
    }
    case Method::sade:
      // DE/rand/1/exp (2) with jDE adaptation (1): every trial of a
      // generation depends only on the generation before, which the
      // rehearsal relies on.
      return pagmo::algorithm{
          pagmo::sade(oneGeneration, 2, 1, 1e-6, 1e-6, memory, seed)};
    default: {
      pagmo::pso_gen swarm(oneGeneration, 0.7298, 2.05, 2.05, 0.5, 5, 2, 4,
                           memory, seed);
      swarm.set_bfe(pagmo::bfe{pagmo::member_bfe{}});
      return pagmo::algorithm{swarm};
    }
  }
}

// CMA-ES and SADE ask pagmo's problem for one point at a time, yet each point
// of a generation depends only on the state before the generation: CMA-ES
// samples all of them before evaluating any, and SADE builds every trial
// from the previous generation. So a copy of the algorithm rehearses the
// generation to collect its points, which are evaluated as one batch; the
// real evolve is then answered from that batch, and the copy, adapted to
// stand-in values, is dropped.
pagmo::population evolveRehearsed(const pagmo::algorithm& algorithm,
                                  const pagmo::population& population,
                                  FitnessFeed& feed) {
  feed.startRehearsal();
  pagmo::algorithm(algorithm).evolve(population);
  feed.evaluateRehearsal();
  pagmo::population evolved = algorithm.evolve(population);
  feed.expectRehearsalAnswered();
  return evolved;
}

// pagmo takes 32-bit seeds: the high halves of two draws.
struct PagmoSeeds {
  unsigned population;
  unsigned algorithm;
};

PagmoSeeds drawSeeds(RandomSource& random) {
  const unsigned population = static_cast<unsigned>(random.engine()() >> 32);
  const unsigned algorithm = static_cast<unsigned>(random.engine()() >> 32);
  return {population, algorithm};
}

void writePagmoState(CheckpointWriter& writer, const PagmoSeeds& seeds,
                     std::size_t size, const std::vector<double>& values) {
  writer.line("seeds").count(seeds.population).count(seeds.algorithm);
  writer.line("population").count(size);
  writer.line("values").count(values.size()).numbers(values);
}

unsigned readSeed(CheckpointReader& reader) {
  const std::uint64_t seed = reader.count();
  if (seed > std::numeric_limits<unsigned>::max()) {
    reader.fail("a seed of more than 32 bits");
  }
  return static_cast<unsigned>(seed);
}

// Restores the state from a checkpoint: the seeds and the values to replay.
void resumePagmoState(SearchState& state, const std::string& text,
                      std::size_t size, PagmoSeeds& seeds,
                      std::vector<double>& values) {
  state.resume(text, [&](CheckpointReader& reader) {
    reader.line("seeds");
    seeds.population = readSeed(reader);
    seeds.algorithm = readSeed(reader);
    const std::uint64_t population = reader.line("population").count();
    if (population != size) {
      reader.fail("a population of " + std::to_string(population) +
                  ", the settings give " + std::to_string(size));
    }
    const std::uint64_t count = reader.line("values").count();
    if (count > state.settings().budget) {
      reader.fail(std::to_string(count) +
                  " evaluations, beyond the budget of " +
                  std::to_string(state.settings().budget));
    }
    values = reader.numbers(count);
  });
  if (state.evaluations() != values.size()) {
    throw std::runtime_error(
        "checkpoint: a trace of " + std::to_string(state.evaluations()) +
        " rows for " + std::to_string(values.size()) + " values");
  }
}

SearchResult evolveByGenerations(SearchState& state, FitnessFeed& feed,
                                 const PagmoSeeds& seeds, std::size_t size) {
  const SearchSettings& settings = state.settings();
  const bool rehearsed = !pagmoMethod(settings.method).evaluatesBatches;
  // A generation is evaluated whole or not at all.
  const auto nextFitsBudget = [&] {
    return feed.handedOut() + size <= settings.budget;
  };
  try {
    if (!nextFitsBudget()) return state.finish(StopReason::budget);
    pagmo::population population(pagmo::problem{PagmoProblem{feed}},
                                 pagmo::bfe{pagmo::member_bfe{}}, size,
                                 seeds.population);
    const pagmo::algorithm algorithm =
        makeAlgorithm(settings.method, seeds.algorithm);
    for (;;) {
      if (feed.lastBatchEvaluated()) {
        state.checkpoint([&](CheckpointWriter& writer) {
          writePagmoState(writer, seeds, size, feed.values());
        });
      }
      if (!nextFitsBudget()) return state.finish(StopReason::budget);
      const std::uint64_t before = feed.handedOut();
      population = rehearsed ? evolveRehearsed(algorithm, population, feed)
                             : algorithm.evolve(population);
      // Only CMA-ES ends a generation unevaluated: its tolerances are met.
      if (feed.handedOut() == before) {
        return state.finish(StopReason::convergence);
      }
    }
  } catch (const SearchEnded&) {
    return state.finish(*state.stopReason());
  }
}

}  // namespace

SearchResult searchWithPagmo(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const std::string* resumeState) {
  SearchState state(problem, settings, observer);
  if (state.dimension() == 0) {
    throw std::invalid_argument("the search has no free dimension");
  }
  const std::size_t size = populationSize(settings, state.dimension());
  PagmoSeeds seeds = drawSeeds(state.random());
  std::vector<double> replayed;
  if (resumeState) {
    resumePagmoState(state, *resumeState, size, seeds, replayed);
  }
  FitnessFeed feed(state, std::move(replayed));
  return evolveByGenerations(state, feed, seeds, size);
}

}  // namespace fit
}  // namespace tamru
