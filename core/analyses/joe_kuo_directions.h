#pragma once
// The direction numbers of the Sobol' sequence for its dimensions 2 to
// maxSobolDimensions, from the table of S. Joe and F. Y. Kuo,
// "Constructing Sobol sequences with better two-dimensional projections",
// SIAM Journal on Scientific Computing 30 (2008) 2635-2654, file
// new-joe-kuo-6.21201 (see THIRD_PARTY_NOTICES.md for its licence). The
// first dimension has every m_i = 1 and is not in the table.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamru {
namespace fit {

constexpr std::size_t maxSobolDimensions = 64;
// The largest degree of a polynomial in the rows kept here.
constexpr std::size_t maxDirectionDegree = 9;

// A row of the table as published: the dimension d, the degree s of its
// primitive polynomial, the polynomial's inner coefficients a (a_1 the
// most significant of s - 1 bits) and the initial numbers m_1..m_s.
struct DirectionRow {
  std::uint32_t dimension;
  std::uint32_t degree;
  std::uint32_t coefficients;
  std::array<std::uint32_t, maxDirectionDegree> initial;
};

const std::array<DirectionRow, maxSobolDimensions - 1>& joeKuoDirections();

}  // namespace fit
}  // namespace tamru
