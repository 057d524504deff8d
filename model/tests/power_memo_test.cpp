#include "model/power_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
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

// The memo's power of a against a fresh one, to the last bit (a NaN
// included, payload and all).
void expectFreshBits(PowerMemo& memo, Arguments a, const char* call) {
  const double remembered = memo.pow(a.base, a.exponent);
  const double fresh = freshPow(a);
  EXPECT_EQ(bitsOf(remembered), bitsOf(fresh))
      << call << " pow(" << a.base << ", " << a.exponent << "): " << remembered
      << " but a fresh pow gives " << fresh;
}

// A power, then another: the second is reused when its arguments repeat the
// first's bit for bit, computed anew when any bit differs.
struct PowerCase : NamedCase {
  Arguments first, second;
};

class PowerAfterPower : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerAfterPower, GivesTheBitsOfAFreshPower) {
  const PowerCase& c = GetParam();
  PowerMemo memo;
  expectFreshBits(memo, c.first, "first");
  expectFreshBits(memo, c.second, "second");
  expectFreshBits(memo, c.second, "second repeated");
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

// A new memo holds a NaN base, exponent 0 and result 0: asked for that very
// power, it must compute pow(NaN, 0) = 1 rather than hand back what it holds.
TEST(PowerMemo, NewMemoComputesItsFirstPower) {
  PowerMemo memo;
  EXPECT_SAME(memo.pow(nan, 0), 1.0);
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
