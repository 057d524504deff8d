#include "core/analyses/sobol_sequence.h"

#include <stdexcept>
#include <string>

#include "core/analyses/keyed_random.h"

namespace tamru {
namespace fit {

namespace {

using Directions = std::array<std::uint32_t, sobolDigits>;

// The m_b beyond a row's initial ones by Bratley and Fox's recurrence
// (ACM TOMS 14 (1988) 88-100), as Joe and Kuo state it:
//   m_b = 2 a_1 m_(b-1) ^ 2^2 a_2 m_(b-2) ^ ... ^ 2^(s-1) a_(s-1) m_(b-s+1)
//         ^ 2^s m_(b-s) ^ m_(b-s)
// then V_b = m_b * 2^(32 - b).
Directions directionsOf(const DirectionRow& row) {
  std::array<std::uint64_t, sobolDigits + 1> m{};  // m[1..32]
  const std::uint32_t s = row.degree;
  for (std::uint32_t b = 1; b <= sobolDigits; ++b) {
    if (b <= s) {
      m[b] = row.initial[b - 1];
      continue;
    }
    std::uint64_t value = m[b - s] ^ (m[b - s] << s);
    for (std::uint32_t k = 1; k < s; ++k) {
      const std::uint64_t a = (row.coefficients >> (s - 1 - k)) & 1u;
      if (a != 0) value ^= m[b - k] << k;
    }
    m[b] = value;
  }
  Directions v{};
  for (std::uint32_t b = 1; b <= sobolDigits; ++b) {
    v[b - 1] = static_cast<std::uint32_t>(m[b] << (sobolDigits - b));
  }
  return v;
}

// The first dimension: every m_b = 1, the van der Corput sequence.
Directions firstDirections() {
  Directions v{};
  for (std::size_t b = 1; b <= sobolDigits; ++b) {
    v[b - 1] = std::uint32_t{1} << (sobolDigits - b);
  }
  return v;
}

}  // namespace

ScrambledSobol::ScrambledSobol(std::size_t dimensions, std::uint64_t seed) {
  if (dimensions == 0 || dimensions > maxSobolDimensions) {
    throw std::invalid_argument(
        "a Sobol' sequence has from 1 to " +
        std::to_string(maxSobolDimensions) + " dimensions here, not " +
        std::to_string(dimensions));
  }
  directions_.push_back(firstDirections());
  for (std::size_t j = 1; j < dimensions; ++j) {
    directions_.push_back(directionsOf(joeKuoDirections()[j - 1]));
  }
  for (std::size_t j = 0; j < dimensions; ++j) {
    keys_.push_back(partKey(seed, j));
  }
}

std::uint32_t ScrambledSobol::digits(std::uint64_t index,
                                     std::size_t dimension) const {
  const Directions& v = directions_.at(dimension);
  std::uint32_t x = 0;
  for (std::size_t b = 0; b < sobolDigits && (index >> b) != 0; ++b) {
    if (((index >> b) & 1u) != 0) x ^= v[b];
  }
  return x;
}

// Walks the digit tree from the top: the node of digit b is the digits
// above it, with a leading 1 so that nodes of different depths differ.
double ScrambledSobol::scrambled(std::uint32_t digits,
                                 std::size_t dimension) const {
  const std::uint64_t key = keys_[dimension];
  std::uint64_t node = 1;
  std::uint32_t out = 0;
  for (std::size_t b = sobolDigits; b-- > 0;) {
    const std::uint32_t digit = (digits >> b) & 1u;
    const std::uint32_t flip =
        static_cast<std::uint32_t>(mixBits(key ^ mixBits(node)) & 1u);
    out |= (digit ^ flip) << b;
    node = (node << 1) | digit;
  }
  // 21 random digits below the 32nd, drawn at the leaf: 53 in all, exact
  // in a double, and the point stays below 1.
  const std::uint64_t low = mixBits(key ^ mixBits(node)) >> 43;
  const std::uint64_t all = (std::uint64_t{out} << 21) | low;
  return static_cast<double>(all) * 0x1.0p-53;
}

void ScrambledSobol::point(std::uint64_t index, double* out) const {
  for (std::size_t j = 0; j < directions_.size(); ++j) {
    out[j] = scrambled(digits(index, j), j);
  }
}

}  // namespace fit
}  // namespace tamru
