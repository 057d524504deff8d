// Shuffled complex evolution as Duan, Sorooshian and Gupta (1992, 1994)
// published it: a population of p * m points sorted by value is dealt into
// p complexes (complex k takes ranks k, k + p, k + 2p, ...); each complex
// evolves by competitive complex evolution (CCE), then the complexes are
// shuffled back into one sorted population, loop after loop.
//
// CCE, with the authors' recommended values for n dimensions: m = 2n + 1
// points a complex, sub-complexes of q = n + 1 points chosen with the
// trapezoidal probability 2(m + 1 - i) / (m(m + 1)) of rank i, alpha = 1
// offspring a sub-complex, beta = 2n + 1 evolution steps a complex a loop.
// An offspring reflects the sub-complex's worst point through the centroid
// of the others; a reflection outside the bounds is replaced by a random
// point of the smallest box holding the complex (the published mutation).
// If that is not better than the worst, the point halfway between centroid
// and worst is tried; if that is not better either, a random point of the
// same box replaces the worst.
//
// The p complexes evolve independently within a loop, so their evolution
// is interleaved step by step: the p first offspring (reflections or
// mutations) of one evolution step are one batch, the contractions that
// are needed the next, the random points the last. Each complex goes
// through exactly the steps the published sequential algorithm takes; only
// the order in which the complexes draw their random numbers differs, and
// that order is fixed, so a seed gives one result whatever the number of
// threads that evaluate a batch.

#include "core/searches/sce_ua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/searches/search_state.h"

namespace tamru {
namespace fit {

namespace {

struct Member {
  Point point;
  double value;
};

// A complex or the whole population, sorted by value, best first.
using Members = std::vector<Member>;

struct Shape {
  std::size_t complexes;         // p
  std::size_t pointsPerComplex;  // m
  std::size_t parents;           // q, points of a sub-complex
  std::size_t steps;             // beta, evolution steps per loop
};

Shape shapeFor(std::size_t n, const SearchSettings& settings) {
  if (settings.pointsPerComplex == 1) {
    throw std::invalid_argument("SCE-UA needs at least 2 points per complex");
  }
  Shape shape;
  shape.complexes =
      settings.complexes > 0 ? settings.complexes : std::max<std::size_t>(n, 2);
  shape.pointsPerComplex =
      settings.pointsPerComplex > 0 ? settings.pointsPerComplex : 2 * n + 1;
  shape.parents = std::min(n + 1, shape.pointsPerComplex);
  shape.steps = 2 * n + 1;
  return shape;
}

struct Evolution {
  Members population;
  // The best value after the initial population and after every loop.
  std::vector<double> loopBests;
};

void sortByValue(Members& members) {
  std::stable_sort(
      members.begin(), members.end(),
      [](const Member& a, const Member& b) { return a.value < b.value; });
}

struct Box {
  std::vector<double> lower;
  std::vector<double> upper;
};

Point randomPointIn(RandomSource& random, const Box& box) {
  return random.uniform(box.lower, box.upper);
}

bool isInside(const Point& point, const Box& box) {
  for (std::size_t j = 0; j < point.size(); ++j) {
    if (!(point[j] >= box.lower[j] && point[j] <= box.upper[j])) return false;
  }
  return true;
}

Box smallestBoxHolding(const Members& members) {
  Box box{members.front().point, members.front().point};
  for (const Member& member : members) {
    for (std::size_t j = 0; j < member.point.size(); ++j) {
      box.lower[j] = std::min(box.lower[j], member.point[j]);
      box.upper[j] = std::max(box.upper[j], member.point[j]);
    }
  }
  return box;
}

// --- Stopping rules ---

// Geometric mean over the dimensions of nonzero width of the population's
// range divided by the width; 0 when no dimension has a width.
double normalisedRange(const Members& population, const Box& bounds) {
  const Box range = smallestBoxHolding(population);
  double logSum = 0;
  std::size_t counted = 0;
  for (std::size_t j = 0; j < bounds.lower.size(); ++j) {
    const double width = bounds.upper[j] - bounds.lower[j];
    if (width == 0) continue;
    logSum += std::log((range.upper[j] - range.lower[j]) / width);
    ++counted;
  }
  return counted == 0 ? 0 : std::exp(logSum / counted);
}

// The change of the best value over the last `loops` loops, relative to the
// mean magnitude of the best values over them; nothing before that many
// loops have run, or with loops 0 (the rule is off).
std::optional<double> relativeImprovement(const std::vector<double>& loopBests,
                                          std::size_t loops) {
  if (loops == 0 || loopBests.size() <= loops) return std::nullopt;
  const std::size_t last = loopBests.size() - 1;
  const std::size_t first = last - loops;
  double magnitude = 0;
  for (std::size_t i = first; i <= last; ++i) {
    magnitude += std::fabs(loopBests[i]);
  }
  magnitude /= static_cast<double>(loops + 1);
  return std::fabs(loopBests[first] - loopBests[last]) / magnitude;
}

std::string figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

std::string improvementText(const Evolution& evolution,
                            const SearchSettings& settings) {
  if (settings.loops == 0) return "the improvement rule is off";
  const std::optional<double> change =
      relativeImprovement(evolution.loopBests, settings.loops);
  const std::string over =
      " over the last " + std::to_string(settings.loops) + " loops";
  if (!change) {
    return std::to_string(evolution.loopBests.size() - 1) + " loops ran, " +
           "too few to judge the improvement" + over;
  }
  return "the best value improved by " + figure(*change) + " (relative)" +
         over + ", the rule ends below " + figure(settings.improvement);
}

std::string rangeText(double range, const SearchSettings& settings) {
  return "the population's normalised range is " + figure(range) +
         ", the rule ends below " + figure(settings.convergence);
}

struct Ending {
  StopReason reason;
  std::string detail;
};

std::optional<Ending> ruleThatEnds(const Evolution& evolution,
                                   const Box& bounds,
                                   const SearchSettings& settings) {
  const double range = normalisedRange(evolution.population, bounds);
  if (range == 0 || range < settings.convergence) {
    return Ending{StopReason::convergence, rangeText(range, settings)};
  }
  const std::optional<double> change =
      relativeImprovement(evolution.loopBests, settings.loops);
  if (change && *change < settings.improvement) {
    return Ending{StopReason::improvement, improvementText(evolution, settings)};
  }
  return std::nullopt;
}

// Why the budget, not the method's own rules, ended the search: their
// figures at the end of the last whole loop.
std::string rulesNotMetText(const Evolution& evolution, const Box& bounds,
                            const SearchSettings& settings) {
  if (evolution.population.empty()) return "";
  return "its own rules had not ended it: " +
         improvementText(evolution, settings) + "; " +
         rangeText(normalisedRange(evolution.population, bounds), settings);
}

// --- Competitive complex evolution ---

// Rank (from 0) drawn with probability 2(m - rank) / (m(m + 1)), by the
// inverse of its distribution function.
std::size_t trapezoidalRank(double u, std::size_t m) {
  const double half = static_cast<double>(m) + 0.5;
  const double x =
      half - std::sqrt(half * half - static_cast<double>(m) * (m + 1) * u);
  return std::min(m - 1, static_cast<std::size_t>(x));
}

// q distinct ranks, drawn until q differ, in increasing order: the
// sub-complex sorted by value.
std::vector<std::size_t> chooseParents(RandomSource& random, std::size_t m,
                                       std::size_t q) {
  std::vector<bool> chosen(m, false);
  std::vector<std::size_t> ranks;
  while (ranks.size() < q) {
    const std::size_t rank = trapezoidalRank(random.uniform(), m);
    if (chosen[rank]) continue;
    chosen[rank] = true;
    ranks.push_back(rank);
  }
  std::sort(ranks.begin(), ranks.end());
  return ranks;
}

// Mean of the sub-complex's points but its worst, kept within their range:
// rounding must not move it off points that agree (a dimension of zero
// width, points on a bound), or a reflection would leave the box.
Point centroidOfBetterParents(const Members& complex,
                              const std::vector<std::size_t>& parents) {
  const std::size_t count = parents.size() - 1;
  Members better;
  for (std::size_t i = 0; i < count; ++i) {
    better.push_back(complex[parents[i]]);
  }
  const Box range = smallestBoxHolding(better);
  Point centroid(range.lower.size(), 0.0);
  for (const Member& member : better) {
    for (std::size_t j = 0; j < centroid.size(); ++j) {
      centroid[j] += member.point[j];
    }
  }
  for (std::size_t j = 0; j < centroid.size(); ++j) {
    centroid[j] = std::clamp(centroid[j] / static_cast<double>(count),
                             range.lower[j], range.upper[j]);
  }
  return centroid;
}

// One complex's offspring within an evolution step.
struct Offspring {
  std::size_t worst;  // rank of the sub-complex's worst point
  Point centroid;
};

Offspring startOffspring(RandomSource& random, const Members& complex,
                         std::size_t parentCount) {
  const std::vector<std::size_t> parents =
      chooseParents(random, complex.size(), parentCount);
  return Offspring{parents.back(), centroidOfBetterParents(complex, parents)};
}

Point reflectionOrMutation(RandomSource& random, const Members& complex,
                           const Offspring& offspring, const Box& bounds) {
  const Point& worst = complex[offspring.worst].point;
  Point reflection(worst.size());
  for (std::size_t j = 0; j < worst.size(); ++j) {
    reflection[j] = offspring.centroid[j] + (offspring.centroid[j] - worst[j]);
  }
  if (isInside(reflection, bounds)) return reflection;
  return randomPointIn(random, smallestBoxHolding(complex));
}

Point contraction(const Members& complex, const Offspring& offspring) {
  const Point& worst = complex[offspring.worst].point;
  Point halfway(worst.size());
  for (std::size_t j = 0; j < worst.size(); ++j) {
    halfway[j] = (offspring.centroid[j] + worst[j]) / 2;
  }
  return halfway;
}

enum class Acceptance { ifBetter, always };

// One move for each complex in `pending`, evaluated as one batch. A move
// that beats its worst parent (or any, when always) takes its place; the
// complexes whose move did not stay in `pending`. False when the search
// must end.
bool tryMoves(SearchState& state, std::vector<Members>& complexes,
              const std::vector<Offspring>& offspring,
              std::vector<std::size_t>& pending,
              const std::function<Point(std::size_t)>& move,
              Acceptance acceptance) {
  std::vector<Point> moves;
  for (std::size_t k : pending) moves.push_back(move(k));
  const std::vector<double> values = state.evaluate(moves);
  if (state.stopReason()) return false;
  std::vector<std::size_t> rejected;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::size_t k = pending[i];
    Member& worst = complexes[k][offspring[k].worst];
    if (acceptance == Acceptance::always || values[i] < worst.value) {
      worst = Member{std::move(moves[i]), values[i]};
    } else {
      rejected.push_back(k);
    }
  }
  pending = std::move(rejected);
  return true;
}

bool evolveOneStep(SearchState& state, std::vector<Members>& complexes,
                   const Shape& shape, const Box& bounds) {
  RandomSource& random = state.random();
  std::vector<Offspring> offspring;
  std::vector<std::size_t> pending;
  for (std::size_t k = 0; k < complexes.size(); ++k) {
    offspring.push_back(startOffspring(random, complexes[k], shape.parents));
    pending.push_back(k);
  }
  const bool goOn =
      tryMoves(
          state, complexes, offspring, pending,
          [&](std::size_t k) {
            return reflectionOrMutation(random, complexes[k], offspring[k],
                                        bounds);
          },
          Acceptance::ifBetter) &&
      tryMoves(
          state, complexes, offspring, pending,
          [&](std::size_t k) {
            return contraction(complexes[k], offspring[k]);
          },
          Acceptance::ifBetter) &&
      tryMoves(
          state, complexes, offspring, pending,
          [&](std::size_t k) {
            return randomPointIn(random, smallestBoxHolding(complexes[k]));
          },
          Acceptance::always);
  for (Members& complex : complexes) sortByValue(complex);
  return goOn;
}

std::vector<Members> dealIntoComplexes(const Members& population,
                                       std::size_t count) {
  std::vector<Members> complexes(count);
  for (std::size_t i = 0; i < population.size(); ++i) {
    complexes[i % count].push_back(population[i]);
  }
  return complexes;
}

Members shuffle(const std::vector<Members>& complexes) {
  Members population;
  for (const Members& complex : complexes) {
    population.insert(population.end(), complex.begin(), complex.end());
  }
  sortByValue(population);
  return population;
}

// False when the search must end within the loop.
bool evolveOneLoop(SearchState& state, Evolution& evolution, const Shape& shape,
                   const Box& bounds) {
  std::vector<Members> complexes =
      dealIntoComplexes(evolution.population, shape.complexes);
  for (std::size_t step = 0; step < shape.steps; ++step) {
    if (!evolveOneStep(state, complexes, shape, bounds)) return false;
  }
  evolution.population = shuffle(complexes);
  evolution.loopBests.push_back(evolution.population.front().value);
  return true;
}

// False when the search must end; the population is there unless the
// search was interrupted within it.
bool sampleInitialPopulation(SearchState& state, const Shape& shape,
                             const Box& bounds, Evolution& evolution) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < shape.complexes * shape.pointsPerComplex; ++i) {
    points.push_back(randomPointIn(state.random(), bounds));
  }
  const std::vector<double> values = state.evaluate(points);
  if (values.size() < points.size()) return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    evolution.population.push_back(Member{std::move(points[i]), values[i]});
  }
  sortByValue(evolution.population);
  evolution.loopBests.push_back(evolution.population.front().value);
  return !state.stopReason();
}

// --- Checkpoint ---

void writeEvolution(CheckpointWriter& writer, const Shape& shape,
                    const Evolution& evolution) {
  writer.line("complexes").count(shape.complexes).count(shape.pointsPerComplex);
  writer.line("loop-bests")
      .count(evolution.loopBests.size())
      .numbers(evolution.loopBests);
  for (const Member& member : evolution.population) {
    writer.line("member").number(member.value).numbers(member.point);
  }
}

Evolution readEvolution(CheckpointReader& reader, const Shape& shape,
                        std::size_t dimension) {
  reader.line("complexes");
  const std::uint64_t complexes = reader.count();
  const std::uint64_t points = reader.count();
  if (complexes != shape.complexes || points != shape.pointsPerComplex) {
    reader.mismatch(std::to_string(complexes) + " complexes of " +
                std::to_string(points) + " points, the search has " +
                std::to_string(shape.complexes) + " of " +
                std::to_string(shape.pointsPerComplex));
  }
  Evolution evolution;
  reader.line("loop-bests");
  evolution.loopBests = reader.numbers(reader.count());
  for (std::size_t i = 0; i < shape.complexes * shape.pointsPerComplex; ++i) {
    const double value = reader.line("member").number();
    evolution.population.push_back(Member{reader.numbers(dimension), value});
  }
  return evolution;
}

void offerCheckpoint(SearchState& state, const Shape& shape,
                     const Evolution& evolution) {
  state.checkpoint([&](CheckpointWriter& writer) {
    writeEvolution(writer, shape, evolution);
  });
}

// The search ended by the budget or an interruption.
SearchResult endedWithin(SearchState& state, const Evolution& evolution,
                         const Box& bounds) {
  const StopReason reason = *state.stopReason();
  return state.finish(reason, reason == StopReason::budget
                                  ? rulesNotMetText(evolution, bounds,
                                                    state.settings())
                                  : "");
}

}  // namespace

std::uint64_t sceUaFirstSample(const SearchSettings& settings,
                               std::size_t dimension) {
  const Shape shape = shapeFor(dimension, settings);
  return shape.complexes * shape.pointsPerComplex;
}

SearchResult searchWithSceUa(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const Checkpoint* resume) {
  SearchState state(problem, settings, observer);
  const Shape shape = shapeFor(state.dimension(), settings);
  const Box bounds{state.lower(), state.upper()};
  Evolution evolution;
  if (resume) {
    state.resume(*resume, [&](CheckpointReader& reader) {
      evolution = readEvolution(reader, shape, state.dimension());
    });
  } else {
    if (!sampleInitialPopulation(state, shape, bounds, evolution)) {
      return endedWithin(state, evolution, bounds);
    }
    offerCheckpoint(state, shape, evolution);
  }
  for (;;) {
    if (const std::optional<Ending> rule =
            ruleThatEnds(evolution, bounds, settings)) {
      return state.finish(rule->reason, rule->detail);
    }
    if (!evolveOneLoop(state, evolution, shape, bounds)) {
      return endedWithin(state, evolution, bounds);
    }
    offerCheckpoint(state, shape, evolution);
  }
}

}  // namespace fit
}  // namespace tamru
