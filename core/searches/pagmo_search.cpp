// The pagmo2 searches, built as the pagmo plugin (core/searches/pagmo_plugin.h).
//
// Checkpoints. pagmo writes its algorithms out with Boost serialization, but
// its particle swarms leave out their velocities and their memory flag, and
// a text archive cannot read an infinite value back. Every algorithm here is
// deterministic given its seeds and the values it is handed, so a checkpoint
// holds instead the run's two seeds, its population size and where in the
// trace it started; resume rebuilds the population and the algorithm from
// the seeds and replays the run's values from the checkpoint's journal,
// without evaluating, up to the checkpoint.
//
// Restarts (IPOP). When CMA-ES meets its tolerances with budget left, a new
// run starts from new seeds with twice the population, as Auger and Hansen
// (2005) propose: a larger population searches more globally. The first run
// is the one a search without restarts makes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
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

#include "core/searches/pagmo_plugin.h"
#include "core/searches/pagmo_population.h"
#include "core/searches/pagmo_search.h"
#include "core/searches/search_state.h"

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
      : state_(state), replay_(std::move(replayed)) {}

  const SearchState& state() const { return state_; }
  // Values handed out in the current run.
  std::uint64_t handedOut() const { return handedOut_; }
  // Whether the last batch was evaluated rather than replayed.
  bool lastBatchEvaluated() const { return lastBatchEvaluated_; }
  // A restart: the next value handed out is its first.
  void startRun() { handedOut_ = 0; }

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
  std::vector<double> replay_;
  std::size_t replayed_ = 0;
  std::uint64_t handedOut_ = 0;
  bool lastBatchEvaluated_ = false;

  bool rehearsing_ = false;
  std::vector<Point> rehearsed_;
  std::vector<double> rehearsedValues_;
  std::size_t answered_ = 0;
};

std::vector<double> FitnessFeed::batch(const std::vector<Point>& points) {
  if (points.empty()) return {};
  lastBatchEvaluated_ = replayed_ == replay_.size();
  if (lastBatchEvaluated_) {
    std::vector<double> evaluated = state_.evaluate(points, Batch::whole);
    if (evaluated.size() < points.size()) throw SearchEnded{};
    handedOut_ += points.size();
    return evaluated;
  }
  if (replay_.size() - replayed_ < points.size()) {
    throw std::runtime_error(
        "the checkpoint journal ends inside a generation of " +
        std::to_string(points.size()));
  }
  const auto first = replay_.begin() + static_cast<std::ptrdiff_t>(replayed_);
  std::vector<double> values(first, first + static_cast<std::ptrdiff_t>(
                                                 points.size()));
  replayed_ += points.size();
  handedOut_ += points.size();
  if (replayed_ == replay_.size()) {
    replay_ = {};  // memory that does not grow with the evaluations
    replayed_ = 0;
  }
  return values;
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

// One run of the algorithm: the first, or a restart.
struct Run {
  PagmoSeeds seeds;
  std::size_t size;
  std::uint64_t restarts = 0;
  std::uint64_t firstRow = 0;  // evaluations before the run
};

Run restartAfter(const Run& run, SearchState& state) {
  return Run{drawSeeds(state.random()), 2 * run.size, run.restarts + 1,
             state.evaluations()};
}

void writeRun(CheckpointWriter& writer, const Run& run) {
  writer.line("seeds").count(run.seeds.population).count(run.seeds.algorithm);
  writer.line("population").count(run.size);
  writer.line("restarts").count(run.restarts).count(run.firstRow);
}

unsigned readSeed(CheckpointReader& reader) {
  const std::uint64_t seed = reader.count();
  if (seed > std::numeric_limits<unsigned>::max()) {
    reader.fail("a seed of more than 32 bits");
  }
  return static_cast<unsigned>(seed);
}

// The population of a run after `restarts` doublings; nothing beyond what a
// size_t holds.
std::optional<std::size_t> grownPopulation(std::size_t size,
                                           std::uint64_t restarts) {
  for (std::uint64_t k = 0; k < restarts; ++k) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return std::nullopt;
    size *= 2;
  }
  return size;
}

// Restores the run from a checkpoint, and the values to replay: those of
// its journal rows from the run's first.
void resumeRun(SearchState& state, const Checkpoint& checkpoint, Run& run,
               std::vector<double>& replayed) {
  const std::size_t firstSize = run.size;
  std::uint64_t row = 0;
  state.resume(
      checkpoint,
      [&](CheckpointReader& reader) {
        reader.line("seeds");
        run.seeds.population = readSeed(reader);
        run.seeds.algorithm = readSeed(reader);
        const std::uint64_t population = reader.line("population").count();
        run.restarts = reader.line("restarts").count();
        run.firstRow = reader.count();
        const std::optional<std::size_t> expected =
            grownPopulation(firstSize, run.restarts);
        if (!expected) reader.fail("more restarts than a population can grow");
        if (population != *expected) {
          reader.mismatch("a population of " + std::to_string(population) +
                          " after " + std::to_string(run.restarts) +
                          " restarts, the settings give " +
                          std::to_string(*expected));
        }
        run.size = *expected;
      },
      [&](double value) {
        if (row++ >= run.firstRow) replayed.push_back(value);
      });
  if (run.firstRow > state.evaluations()) {
    throw std::runtime_error(
        "the checkpoint is damaged: its run starts after evaluation " +
        std::to_string(run.firstRow) + " of a journal of " +
        std::to_string(state.evaluations()));
  }
}

enum class RunEnd { budget, converged };

// Evolves one run, generation by generation, until the next generation
// would pass the budget or the algorithm meets its tolerances.
RunEnd evolveRun(SearchState& state, FitnessFeed& feed, const Run& run) {
  const SearchSettings& settings = state.settings();
  const bool rehearsed = !pagmoMethod(settings.method).evaluatesBatches;
  // A generation is evaluated whole or not at all.
  const auto nextFitsBudget = [&] {
    return run.firstRow + feed.handedOut() + run.size <= settings.budget;
  };
  if (!nextFitsBudget()) return RunEnd::budget;
  pagmo::population population(pagmo::problem{PagmoProblem{feed}},
                               pagmo::bfe{pagmo::member_bfe{}}, run.size,
                               run.seeds.population);
  const pagmo::algorithm algorithm =
      makeAlgorithm(settings.method, run.seeds.algorithm);
  for (;;) {
    if (feed.lastBatchEvaluated()) {
      state.checkpoint(
          [&](CheckpointWriter& writer) { writeRun(writer, run); });
    }
    if (!nextFitsBudget()) return RunEnd::budget;
    const std::uint64_t before = feed.handedOut();
    population = rehearsed ? evolveRehearsed(algorithm, population, feed)
                           : algorithm.evolve(population);
    // Only CMA-ES ends a generation unevaluated: its tolerances are met.
    if (feed.handedOut() == before) return RunEnd::converged;
  }
}

std::string restartsText(const Run& run) {
  if (run.restarts == 0) return "";
  return std::to_string(run.restarts) + " restart" +
         (run.restarts == 1 ? "" : "s") +
         " with a doubled population, the last of " +
         std::to_string(run.size) + " points";
}

// After convergence, a restart that does not fit the budget ends the
// search as converged, saying so.
std::string noRoomText(const Run& run, const SearchState& state) {
  const std::string restarts = restartsText(run);
  return (restarts.empty() ? "" : restarts + "; ") + "a restart of " +
         std::to_string(2 * run.size) + " points would pass the budget (" +
         std::to_string(state.settings().budget - state.evaluations()) +
         " evaluations left)";
}

SearchResult evolveWithRestarts(SearchState& state, FitnessFeed& feed,
                                Run run) {
  try {
    for (;;) {
      if (evolveRun(state, feed, run) == RunEnd::budget) {
        return state.finish(StopReason::budget, restartsText(run));
      }
      if (state.evaluations() + 2 * run.size > state.settings().budget) {
        return state.finish(StopReason::convergence, noRoomText(run, state));
      }
      run = restartAfter(run, state);
      feed.startRun();
    }
  } catch (const SearchEnded&) {
    return state.finish(*state.stopReason(), restartsText(run));
  }
}

}  // namespace

SearchResult pagmo_plugin::search(Problem& problem,
                                  const SearchSettings& settings,
                                  const Observer& observer,
                                  const Checkpoint* resume) {
  const std::size_t size = pagmoFirstGeneration(settings, problem.dimension());
  SearchState state(problem, settings, observer);
  Run run{drawSeeds(state.random()), size};
  std::vector<double> replayed;
  if (resume) resumeRun(state, *resume, run, replayed);
  FitnessFeed feed(state, std::move(replayed));
  return evolveWithRestarts(state, feed, run);
}

}  // namespace fit
}  // namespace tamru

extern "C" __attribute__((visibility("default"))) const void*
tamruPagmoFunctions() {
  static const tamru::fit::pagmo_plugin::Functions functions{
      tamru::fit::pagmo_plugin::search};
  return &functions;
}
