#include "core/analyses/sobol_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/analyses/saltelli_design.h"

namespace tamru {
namespace fit {
namespace {

// The first points of the unscrambled sequence in the order of their
// index (not the Gray code's): dimension 1 is van der Corput's, dimension
// 2 has V = 1/2, 3/4, 5/8 (m = 1, 3, 5), dimension 3 V = 1/2, 3/4, 3/8 by
// the recurrence from m = 1, 3; point 4 is the well-known
// (0.125, 0.625, 0.375).
struct DigitsCase {
  std::uint64_t index;
  std::size_t dimension;
  double value;
};

TEST(SobolSequence, FirstUnscrambledPoints) {
  const ScrambledSobol sequence(3, 1);
  const std::vector<DigitsCase> cases = {
      {0, 0, 0.0},   {1, 0, 0.5},  {2, 0, 0.25}, {3, 0, 0.75},
      {0, 1, 0.0},   {1, 1, 0.5},  {2, 1, 0.75}, {3, 1, 0.25},
      {4, 0, 0.125}, {4, 1, 0.625}, {1, 2, 0.5}, {2, 2, 0.75},
      {3, 2, 0.25},  {4, 2, 0.375}, {5, 2, 0.875}};
  for (const DigitsCase& c : cases) {
    EXPECT_EQ(sequence.digits(c.index, c.dimension) * 0x1.0p-32, c.value)
        << "point " << c.index << " dimension " << c.dimension;
  }
}

// Scrambling keeps the net: 2^m points put one in every interval of
// length 2^-m of each coordinate, and in every 2^a x 2^b box of the first
// two coordinates with a + b = m (their t is 0).
TEST(SobolSequence, ScrambledPointsStayANet) {
  const std::size_t m = 8;
  const std::size_t n = std::size_t{1} << m;
  const std::size_t dims = maxSobolDimensions;
  const ScrambledSobol sequence(dims, 12345);
  std::vector<double> points(n * dims);
  for (std::size_t i = 0; i < n; ++i) sequence.point(i, &points[i * dims]);
  for (std::size_t j = 0; j < dims; ++j) {
    std::set<std::size_t> cells;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = points[i * dims + j];
      ASSERT_GE(x, 0.0);
      ASSERT_LT(x, 1.0);
      cells.insert(static_cast<std::size_t>(x * static_cast<double>(n)));
    }
    EXPECT_EQ(cells.size(), n) << "dimension " << j + 1;
  }
  for (std::size_t a = 0; a <= m; ++a) {
    std::set<std::pair<std::size_t, std::size_t>> boxes;
    for (std::size_t i = 0; i < n; ++i) {
      boxes.insert({static_cast<std::size_t>(points[i * dims] * (1 << a)),
                    static_cast<std::size_t>(points[i * dims + 1] *
                                             (1 << (m - a)))});
    }
    EXPECT_EQ(boxes.size(), n) << "boxes 2^" << a << " x 2^" << m - a;
  }
}

TEST(SobolSequence, TheSeedAloneChoosesTheScrambling) {
  const ScrambledSobol one(4, 7);
  const ScrambledSobol again(4, 7);
  const ScrambledSobol other(4, 8);
  std::vector<double> a(4), b(4), c(4);
  for (std::uint64_t i : {0u, 1u, 1000u}) {
    one.point(i, a.data());
    again.point(i, b.data());
    other.point(i, c.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
  }
}

TEST(SobolSequence, RefusesDimensionsItHasNoNumbersFor) {
  EXPECT_THROW(ScrambledSobol(0, 1), std::invalid_argument);
  EXPECT_THROW(ScrambledSobol(maxSobolDimensions + 1, 1),
               std::invalid_argument);
  EXPECT_NO_THROW(ScrambledSobol(maxSobolDimensions, 1));
}

// Every direction number of the table is odd and below 2^b, as Sobol's
// construction needs, and the rows are the dimensions 2, 3, ... in order.
TEST(SobolSequence, DirectionTableIsWellFormed) {
  std::uint32_t dimension = 2;
  for (const DirectionRow& row : joeKuoDirections()) {
    EXPECT_EQ(row.dimension, dimension++);
    ASSERT_LE(row.degree, maxDirectionDegree);
    EXPECT_LT(row.coefficients, 1u << (row.degree - 1));
    for (std::uint32_t b = 1; b <= row.degree; ++b) {
      EXPECT_EQ(row.initial[b - 1] % 2, 1u) << row.dimension;
      EXPECT_LT(row.initial[b - 1], 1u << b) << row.dimension;
    }
  }
}

struct PowerCase {
  std::uint64_t n;
  bool power;
};

TEST(SaltelliDesign, SamplesArePowersOfTwo) {
  for (const PowerCase& c : std::vector<PowerCase>{{0, false},
                                                   {1, true},
                                                   {2, true},
                                                   {3, false},
                                                   {1000, false},
                                                   {1024, true},
                                                   {1025, false},
                                                   {std::uint64_t{1} << 63, true},
                                                   {~std::uint64_t{0}, false}}) {
    EXPECT_EQ(isPowerOfTwo(c.n), c.power) << c.n;
  }
  EXPECT_THROW(SaltelliDesign(1000, 3, false, 1), std::invalid_argument);
}

// AB_i is A but for column i, from B; BA_i is B but for column i, from A.
TEST(SaltelliDesign, BlocksSwapOneColumn) {
  const std::size_t n = 4;
  const std::size_t k = 3;
  const SaltelliDesign design(n, k, true, 5);
  ASSERT_EQ(design.runs(), n * (2 * k + 2));
  std::vector<double> a(k), b(k), x(k);
  for (std::size_t row = 0; row < n; ++row) {
    design.point(SaltelliDesign::blockA * n + row, a.data());
    design.point(SaltelliDesign::blockB * n + row, b.data());
    for (std::size_t i = 0; i < k; ++i) {
      EXPECT_NE(a[i], b[i]);
      design.point(design.blockAB(i) * n + row, x.data());
      for (std::size_t c = 0; c < k; ++c) EXPECT_EQ(x[c], c == i ? b[c] : a[c]);
      design.point(design.blockBA(i) * n + row, x.data());
      for (std::size_t c = 0; c < k; ++c) EXPECT_EQ(x[c], c == i ? a[c] : b[c]);
    }
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
