#include "lanes/library_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lanes/tests/lane_test_support.h"

namespace tamru {
namespace lane_test {
namespace {

constexpr std::size_t lanes = 16;

struct Sample {
  std::vector<double> base, exponent;
  void add(double b, double e) {
    base.push_back(b);
    exponent.push_back(e);
  }
};

struct Outcome {
  std::size_t covered = 0;
  std::size_t checked = 0;
};

// Every power of the sample through lanePowers, a block at a time: each
// covered lane must hold std::pow's bits.
Outcome expectLibraryBits(Sample sample, const char* name) {
  while (sample.base.size() % lanes) sample.add(1, 1);
  Outcome outcome;
  std::size_t reported = 0;
  for (std::size_t i = 0; i < sample.base.size(); i += lanes) {
    double result[lanes];
    std::int64_t covered[lanes];
    lanePowers<lanes>(&sample.base[i], &sample.exponent[i], result, covered);
    for (std::size_t k = 0; k < lanes; ++k) {
      ++outcome.checked;
      if (!covered[k]) continue;
      ++outcome.covered;
      const double b = sample.base[i + k];
      const double e = sample.exponent[i + k];
      const double expected = std::pow(b, e);
      if (bitsOf(result[k]) != bitsOf(expected) && reported++ < 5) {
        ADD_FAILURE() << name << ": pow(" << std::hexfloat << b << ", " << e
                      << ") is " << expected << " but the lanes give "
                      << result[k];
      }
    }
  }
  return outcome;
}

class LanePowers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lanePowersMatchLibrary) {
      GTEST_SKIP() << "this processor or C library computes pow on another "
                      "path; the model calls std::pow for every power";
    }
  }
};

// The exponents the model raises to (1/(1+b), b+1, b/(1+b) for curve
// exponents of 0.05 to 2), and the limits of the covered exponents.
std::vector<double> edgeExponents() {
  std::vector<double> exponents = {0x1p-65, std::nextafter(0x1p63, 0.0),
                                   -0x1p-65, 1, -1, 0.5, 3};
  for (const double b : {0.05, 0.3, 1.0, 2.0}) {
    exponents.push_back(1 / (1 + b));
    exponents.push_back(b + 1);
    exponents.push_back(b / (1 + b));
  }
  return exponents;
}

// Both sides of every boundary between the logarithm's table intervals, in
// every octave a normal base can lie in.
TEST_F(LanePowers, EveryIntervalBoundaryInEveryOctave) {
  Sample sample;
  const std::vector<double> exponents = edgeExponents();
  std::size_t e = 0;
  for (std::uint64_t octave = 0x001; octave < 0x7ff; ++octave) {
    for (std::uint64_t interval = 0; interval < 128; ++interval) {
      const std::uint64_t boundary =
          (octave << 52) | ((library_power::intervalOffset + (interval << 45)) &
                            ((1ull << 52) - 1));
      for (const std::uint64_t bits : {boundary - 1, boundary, boundary + 1}) {
        sample.add(fromBits(bits), exponents[e++ % exponents.size()]);
      }
    }
  }
  const Outcome outcome = expectLibraryBits(sample, "interval boundary");
  EXPECT_GT(outcome.covered, outcome.checked / 4);
}

// Random bases and exponents: those of the model's curves (a base in (0, 1],
// an exponent up to 3), bases near 1 with exponents of every magnitude, and
// arbitrary bits.
TEST_F(LanePowers, RandomArguments) {
  std::mt19937_64 generator(15);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Sample curves, nearOne, anyBits;
  for (std::size_t i = 0; i < 2'000'000; ++i) {
    curves.add(1 - unit(generator), 3 * unit(generator));
    nearOne.add(fromBits(0x3ff0000000000000 + generator() % 2'000'000'001 -
                         1'000'000'000),
                std::ldexp(1 + unit(generator),
                           static_cast<int>(generator() % 130) - 65));
    anyBits.add(fromBits(generator()), fromBits(generator()));
  }
  const Outcome model = expectLibraryBits(curves, "curve powers");
  EXPECT_GT(model.covered, model.checked * 99 / 100);
  EXPECT_GT(expectLibraryBits(nearOne, "near 1").covered, 0u);
  EXPECT_GT(expectLibraryBits(anyBits, "any bits").covered, 0u);
}

// What the lanes leave to std::pow: a base that is not positive, normal and
// finite; an exponent 0, tiny, huge or not a number; a result that would
// overflow, underflow or round to 1.
struct UncoveredCase : NamedCase {
  double base, exponent;
};

class Uncovered : public ::testing::TestWithParam<UncoveredCase> {};

TEST_P(Uncovered, IsLeftToTheLibrary) {
  double base[lanes], exponent[lanes], result[lanes];
  std::int64_t covered[lanes];
  for (std::size_t k = 0; k < lanes; ++k) {
    base[k] = k == 3 ? GetParam().base : 0.5;
    exponent[k] = k == 3 ? GetParam().exponent : 0.5;
  }
  lanePowers<lanes>(base, exponent, result, covered);
  for (std::size_t k = 0; k < lanes; ++k) {
    EXPECT_EQ(covered[k], k != 3) << "lane " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Uncovered,
    ::testing::Values(
        UncoveredCase{{"ZeroBase"}, 0.0, 0.5},
        UncoveredCase{{"NegativeZeroBase"}, -0.0, 0.5},
        UncoveredCase{{"NegativeBase"}, -0.5, 2},
        UncoveredCase{{"SubnormalBase"}, 0x1p-1060, 0.5},
        UncoveredCase{{"InfiniteBase"}, inf, 0.5},
        UncoveredCase{{"NaNBase"}, nan, 0.5},
        UncoveredCase{{"ZeroExponent"}, 0.5, 0.0},
        UncoveredCase{{"TinyExponent"}, 0.5, 0x1p-66},
        UncoveredCase{{"HugeExponent"}, 0.5, 0x1p63},
        UncoveredCase{{"InfiniteExponent"}, 0.5, inf},
        UncoveredCase{{"NaNExponent"}, 0.5, nan},
        UncoveredCase{{"BaseOne"}, 1.0, 0.5},
        UncoveredCase{{"ResultNextToOne"}, std::nextafter(1.0, 2.0), 0.1},
        UncoveredCase{{"Overflow"}, 2.0, 1100},
        UncoveredCase{{"Underflow"}, 0.5, 1100},
        UncoveredCase{{"PastCoveredProduct"}, 2.0, 740}),
    CaseName());

}  // namespace
}  // namespace lane_test
}  // namespace tamru
