#pragma once
// Points of the Sobol' sequence (I. M. Sobol', USSR Computational
// Mathematics and Mathematical Physics 7 (1967) 86-112) in up to
// maxSobolDimensions dimensions, with the direction numbers of Joe and Kuo
// (2008), each coordinate given 32 binary digits, and scrambled by Owen's
// nested uniform scrambling (A. B. Owen, "Randomly permuted (t,m,s)-nets
// and (t,s)-sequences", 1995): digit b of a coordinate is flipped by a
// random bit that depends on the dimension and on the digits above b, so
// the first 2^m points stay a (t,m,s)-net and each point is uniform on the
// cube. The random bit of each node of the digit tree comes from a hash of
// the seed, the dimension and the node (keyed_random.h), drawn when the
// node is reached; the digits below the 32nd are random as well.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/analyses/joe_kuo_directions.h"

namespace tamru {
namespace fit {

constexpr std::size_t sobolDigits = 32;

class ScrambledSobol {
 public:
  // Throws std::invalid_argument for no dimension or more than
  // maxSobolDimensions.
  ScrambledSobol(std::size_t dimensions, std::uint64_t seed);

  std::size_t dimensions() const { return directions_.size(); }

  // The coordinates of point `index` (0 first, below 2^32) in [0, 1),
  // written to out[0..dimensions()).
  void point(std::uint64_t index, double* out) const;

  // The unscrambled digits of coordinate `dimension` of point `index`.
  std::uint32_t digits(std::uint64_t index, std::size_t dimension) const;

 private:
  double scrambled(std::uint32_t digits, std::size_t dimension) const;

  // V_1..V_32 of each dimension, V_b = m_b * 2^(32 - b).
  std::vector<std::array<std::uint32_t, sobolDigits>> directions_;
  std::vector<std::uint64_t> keys_;  // of each dimension's scrambling
};

}  // namespace fit
}  // namespace tamru
