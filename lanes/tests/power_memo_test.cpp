#include "lanes/power_memo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lanes/tests/lane_test_support.h"

namespace tamru {
namespace lane_test {
namespace {

struct Arguments {
  double base, exponent;
};

// std::pow at run time: the arguments pass through volatile, so that the
// compiler cannot fold the call into a constant of its own rounding.
double freshPow(Arguments a) {
  volatile double base = a.base;
  volatile double exponent = a.exponent;
  return std::pow(base, exponent);
}

// Lane powers through the memo, against fresh ones, to the last bit (a NaN
// included, payload and all): in a single run and in a full block, with the
// lane powers on where they match the C library and with std::pow alone.
// Every lane of the block is given the same arguments, and every other lane
// asks, the even ones first, then the odd ones, and so on: a lane that did
// not ask holds its memo from before.
template <std::size_t N>
struct MemoLanes {
  PowerMemo<N> memo;
  std::size_t calls = 0;
  void expectFreshBits(Arguments a, const char* call) {
    std::array<std::int64_t, N> asks{};
    LaneValues<N> base, exponent, power;
    const std::size_t asking = calls++ % 2;
    for (std::size_t k = 0; k < N; ++k) {
      asks[k] = N == 1 || k % 2 == asking;
      base[k] = a.base;
      exponent[k] = a.exponent;
    }
    rememberedPowers<N>(memo, asks, base, exponent, power, N);
    const double fresh = freshPow(a);
    for (std::size_t k = N == 1 ? 0 : asking; k < N; k += 2) {
      EXPECT_EQ(bitsOf(power[k]), bitsOf(fresh))
          << call << " pow(" << a.base << ", " << a.exponent << ") in lane "
          << k << " of " << N << ": " << power[k] << " but a fresh pow gives "
          << fresh;
    }
  }
};

// A power, then another: the second is reused when its arguments repeat the
// first's bit for bit, computed anew when any bit differs.
struct PowerCase : NamedCase {
  Arguments first, second;
};

class PowerAfterPower : public ::testing::TestWithParam<PowerCase> {};

template <std::size_t N>
void expectFreshPowers(const PowerCase& c) {
  MemoLanes<N> lanes;
  lanes.expectFreshBits(c.first, "first");
  lanes.expectFreshBits(c.second, "second");
  lanes.expectFreshBits(c.second, "second repeated");
}

TEST_P(PowerAfterPower, GivesTheBitsOfAFreshPower) {
  const bool matching = lanePowersOn;
  for (const bool on : {matching, false}) {
    lanePowersOn = on;
    expectFreshPowers<1>(GetParam());
    expectFreshPowers<16>(GetParam());
  }
  lanePowersOn = matching;
}

constexpr double denormal = std::numeric_limits<double>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Table, PowerAfterPower,
    ::testing::Values(
        // name                   first            second
        PowerCase{{"SameArguments"}, {0.37, 1 / 1.3}, {0.37, 1 / 1.3}},
        PowerCase{{"OtherBase"}, {0.37, 0.5}, {0.38, 0.5}},
        PowerCase{{"OtherExponent"}, {0.37, 0.5}, {0.37, 1.5}},
        // 0 and -0 are equal values with powers of opposite signs.
        PowerCase{{"NegativeZeroAfterZero"}, {0.0, -1}, {-0.0, -1}},
        PowerCase{{"ZeroAfterNegativeZero"}, {-0.0, -1}, {0.0, -1}},
        PowerCase{{"NegativeZeroAfterZeroOddPower"}, {0.0, 3}, {-0.0, 3}},
        PowerCase{{"NegativeZeroExponent"}, {2, 0.0}, {2, -0.0}},
        PowerCase{{"InfiniteBase"}, {inf, 0.5}, {inf, 0.5}},
        PowerCase{{"NegativeInfiniteAfterInfinite"}, {inf, 3}, {-inf, 3}},
        PowerCase{{"InfiniteExponent"}, {0.5, inf}, {0.5, -inf}},
        PowerCase{{"NaNBase"}, {nan, 2}, {nan, 2}},
        PowerCase{{"NaNBaseToTheZero"}, {nan, 2}, {nan, 0}},
        PowerCase{{"NaNAfterNumber"}, {0.5, 2}, {nan, 2}},
        PowerCase{{"NumberAfterNaN"}, {nan, 2}, {0.5, 2}},
        PowerCase{{"NegativeBaseFractionalExponent"}, {-0.5, 0.3}, {-0.5, 0.3}},
        PowerCase{{"DenormalBase"}, {denormal, 0.5}, {denormal, 0.5}}),
    CaseName());

// A new memo holds a NaN base and exponent 0: asked for that very power,
// it must give pow(NaN, 0) = 1, whether it computes it or holds it.
TEST(PowerMemo, NewMemoComputesItsFirstPower) {
  MemoLanes<1> lanes;
  lanes.expectFreshBits({nan, 0}, "first");
}

}  // namespace
}  // namespace lane_test
}  // namespace tamru
