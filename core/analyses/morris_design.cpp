#include "core/analyses/morris_design.h"

#include <stdexcept>
#include <string>

#include "core/analyses/keyed_random.h"

namespace tamru {
namespace fit {

namespace {

// A random order of 0..k-1 (Fisher and Yates, as R. Durstenfeld,
// Communications of the ACM 7 (1964) 420).
std::vector<std::size_t> randomOrder(KeyedRandom& random, std::size_t k) {
  std::vector<std::size_t> order(k);
  for (std::size_t i = 0; i < k; ++i) order[i] = i;
  for (std::size_t i = k; i > 1; --i) {
    std::swap(order[i - 1], order[random.index(i)]);
  }
  return order;
}

}  // namespace

MorrisDesign::MorrisDesign(std::size_t trajectories, std::size_t factors,
                           std::size_t levels, std::uint64_t seed)
    : trajectories_(trajectories), factors_(factors), levels_(levels) {
  if (trajectories < 2 || factors == 0 || levels < 2 || levels % 2 != 0) {
    throw std::invalid_argument(
        "a Morris design needs 2 or more trajectories, a factor and an even "
        "number of levels, 2 or more");
  }
  const double spacing = static_cast<double>(levels - 1);
  delta_ = static_cast<double>(levels) / (2 * spacing);
  KeyedRandom random(partKey(seed, morrisDesignPart));
  const std::size_t k = factors;
  // A step of delta is p/2 levels; points are kept as whole levels and
  // written as level / (p - 1).
  const std::size_t stride = levels / 2;
  for (std::size_t t = 0; t < trajectories; ++t) {
    std::vector<std::size_t> level(k);
    std::vector<bool> up(k);
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t base = random.index(stride);
      up[i] = random.index(2) == 0;
      level[i] = up[i] ? base : base + stride;
    }
    const std::vector<std::size_t> order = randomOrder(random, k);
    addPoint(level, spacing);
    for (std::size_t m = 0; m < k; ++m) {
      const std::size_t f = order[m];
      level[f] = up[f] ? level[f] + stride : level[f] - stride;
      addPoint(level, spacing);
      order_.push_back(f);
      moves_.push_back(up[f] ? delta_ : -delta_);
    }
  }
}

void MorrisDesign::addPoint(const std::vector<std::size_t>& level,
                            double spacing) {
  for (std::size_t l : level) {
    points_.push_back(static_cast<double>(l) / spacing);
  }
}

void MorrisDesign::point(std::size_t run, double* out) const {
  const double* from = points_.data() + run * factors_;
  for (std::size_t i = 0; i < factors_; ++i) out[i] = from[i];
}

std::size_t MorrisDesign::moved(std::size_t t, std::size_t m) const {
  return order_[t * factors_ + m - 1];
}

double MorrisDesign::move(std::size_t t, std::size_t m) const {
  return moves_[t * factors_ + m - 1];
}

}  // namespace fit
}  // namespace tamru
