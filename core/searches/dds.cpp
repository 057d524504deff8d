// Dynamically dimensioned search as Tolson and Shoemaker (2007) published
// it, for a budget of m evaluations: the search starts from the best of
// max(5, ceil(0.005 m)) uniform random points (as its authors advise when
// no start is given; one batch). Then, with i evaluations done, each
// dimension is perturbed with probability 1 - ln(i) / ln(m), at least one, by a
// normal step of r times its bound width; a step past a bound is reflected, and
// a reflection past the other bound is set to the bound it reflected at. The
// new point replaces the current one when it is no worse. The search
// narrows from global to local as the budget is spent, so it has no other
// stopping rule.
//
// DDS is sequential: every batch is one point. Dimensions of zero width
// are never chosen; with none of nonzero width, the search ends after the
// start (StopReason::convergence).

#include "core/searches/dds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/searches/search_state.h"

namespace tamru {
namespace fit {

namespace {

struct Current {
  Point point;
  double value;
};

void checkSettings(const SearchSettings& settings) {
  if (!(settings.perturbation > 0) || !std::isfinite(settings.perturbation)) {
    throw std::invalid_argument("DDS needs a positive, finite perturbation");
  }
  if (settings.ddsLoop == 0) {
    throw std::invalid_argument("a DDS loop needs at least 1 evaluation");
  }
}

constexpr std::uint64_t smallestStartingSample = 5;

// Never beyond a budget of at least smallestStartingSample.
std::uint64_t startingSampleSize(std::uint64_t budget) {
  return std::max<std::uint64_t>(smallestStartingSample, (budget + 199) / 200);
}

std::vector<std::size_t> dimensionsWithWidth(const SearchState& state) {
  std::vector<std::size_t> movable;
  for (std::size_t j = 0; j < state.dimension(); ++j) {
    if (state.upper()[j] > state.lower()[j]) movable.push_back(j);
  }
  return movable;
}

// False when the search must end.
bool startFromBestOfSample(SearchState& state, Current& current) {
  std::vector<Point> points;
  const std::uint64_t size = startingSampleSize(state.settings().budget);
  for (std::uint64_t i = 0; i < size; ++i) {
    points.push_back(state.random().uniform(state.lower(), state.upper()));
  }
  const std::vector<double> values = state.evaluate(points);
  if (state.stopReason()) return false;
  const std::size_t best = static_cast<std::size_t>(
      std::min_element(values.begin(), values.end()) - values.begin());
  current = Current{points[best], values[best]};
  return true;
}

double perturbed(RandomSource& random, double x, double lower, double upper,
                 double r) {
  const double step = r * (upper - lower) * random.normal();
  double y = x + step;
  if (y < lower) {
    y = lower + (lower - y);
    if (y > upper) y = lower;
  } else if (y > upper) {
    y = upper - (y - upper);
    if (y < lower) y = upper;
  }
  return y;
}

Point neighbour(SearchState& state, const Point& from,
                const std::vector<std::size_t>& movable) {
  RandomSource& random = state.random();
  const double probability =
      1 - std::log(static_cast<double>(state.evaluations())) /
              std::log(static_cast<double>(state.settings().budget));
  std::vector<std::size_t> chosen;
  for (std::size_t j : movable) {
    if (random.uniform() < probability) chosen.push_back(j);
  }
  if (chosen.empty()) chosen.push_back(movable[random.index(movable.size())]);
  Point next = from;
  for (std::size_t j : chosen) {
    next[j] = perturbed(random, from[j], state.lower()[j], state.upper()[j],
                        state.settings().perturbation);
  }
  return next;
}

void offerCheckpoint(SearchState& state, const Current& current) {
  state.checkpoint([&](CheckpointWriter& writer) {
    writer.line("current").number(current.value).numbers(current.point);
  });
}

Current readCurrent(CheckpointReader& reader, std::size_t dimension) {
  const double value = reader.line("current").number();
  return Current{reader.numbers(dimension), value};
}

}  // namespace

std::uint64_t ddsFirstSample(const SearchSettings& settings, std::size_t) {
  checkSettings(settings);
  return smallestStartingSample;
}

SearchResult searchWithDds(Problem& problem, const SearchSettings& settings,
                           const Observer& observer,
                           const Checkpoint* resume) {
  checkSettings(settings);
  SearchState state(problem, settings, observer);
  Current current;
  if (resume) {
    state.resume(*resume, [&](CheckpointReader& reader) {
      current = readCurrent(reader, state.dimension());
    });
  } else {
    if (!startFromBestOfSample(state, current)) {
      return state.finish(*state.stopReason());
    }
    offerCheckpoint(state, current);
  }
  const std::vector<std::size_t> movable = dimensionsWithWidth(state);
  if (movable.empty()) return state.finish(StopReason::convergence);
  for (;;) {
    Point candidate = neighbour(state, current.point, movable);
    const std::vector<double> values = state.evaluate({candidate});
    if (state.stopReason()) return state.finish(*state.stopReason());
    if (values.front() <= current.value) {
      current = Current{std::move(candidate), values.front()};
    }
    if (state.evaluations() % settings.ddsLoop == 0) {
      offerCheckpoint(state, current);
    }
  }
}

}  // namespace fit
}  // namespace tamru
