#pragma once
// The runs of a Morris screening (M. D. Morris, "Factorial sampling plans
// for preliminary computational experiments", Technometrics 33 (1991)
// 161-174): r trajectories of k + 1 points on a grid of p levels
// {0, 1/(p-1), ..., 1} of the unit cube. A trajectory starts at a base
// point x* whose coordinates are drawn from the levels 0 .. 1 - delta,
// delta = p / (2 (p - 1)), each factor going up (from x*_i to x*_i + delta)
// or down (from x*_i + delta to x*_i) by a random sign, in a random order
// of the factors: Morris's B* = (J x* + (delta/2) ((2B - J) D* + J)) P*.
// Each point differs from the one before in one factor, by +-delta. The
// runs are the trajectories one after the other: r (k + 1) runs.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamru {
namespace fit {

class MorrisDesign {
 public:
  // trajectories r (2 or more), factors k (1 or more), levels p (even, 2
  // or more). Throws std::invalid_argument.
  MorrisDesign(std::size_t trajectories, std::size_t factors,
               std::size_t levels, std::uint64_t seed);

  std::size_t trajectories() const { return trajectories_; }
  std::size_t factors() const { return factors_; }
  std::size_t levels() const { return levels_; }
  double delta() const { return delta_; }
  std::size_t runs() const { return trajectories_ * (factors_ + 1); }

  // The point of run `run` in the unit cube, out[0..factors()).
  void point(std::size_t run, double* out) const;

  // The factor that moves at step m (1..k) of trajectory t, and its move
  // (+delta or -delta).
  std::size_t moved(std::size_t t, std::size_t m) const;
  double move(std::size_t t, std::size_t m) const;

 private:
  void addPoint(const std::vector<std::size_t>& level, double spacing);

  std::size_t trajectories_;
  std::size_t factors_;
  std::size_t levels_;
  double delta_;
  std::vector<double> points_;      // runs() x factors()
  std::vector<std::size_t> order_;  // trajectories() x factors()
  std::vector<double> moves_;       // trajectories() x factors(), by step
};

}  // namespace fit
}  // namespace tamru
