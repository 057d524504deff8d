#include "formats/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tamru {
namespace {

struct FormatCase {
  double value;
  const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.text; }

class FormatNumber : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumber, SpellsTheValueAsTheResultFileDoes) {
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, FormatNumber,
    ::testing::Values(
        FormatCase{0.0, "0"}, FormatCase{-0.0, "-0"}, FormatCase{12.5, "12.5"},
        FormatCase{100, "100"}, FormatCase{-0.5, "-0.5"},
        FormatCase{1.0 / 3, "0.333333"}, FormatCase{123456, "123456"},
        // Seven or more significant digits are rounded to six.
        FormatCase{1234567, "1.23457e+006"}, FormatCase{3.14159265, "3.14159"},
        FormatCase{999999.5, "1e+006"}, FormatCase{999999.4, "999999"},
        // Exact ties round to even, as printf does.
        FormatCase{123456.5, "123456"}, FormatCase{0.125, "0.125"},
        FormatCase{2.5e7, "2.5e+007"}, FormatCase{2.5e-6, "2.5e-006"},
        FormatCase{1.5e-5, "1.5e-005"}, FormatCase{0.0001, "0.0001"},
        FormatCase{0.00012345678, "0.000123457"}, FormatCase{-1e-5, "-1e-005"},
        FormatCase{1e100, "1e+100"},
        FormatCase{-1.7976931348623157e308, "-1.79769e+308"},
        FormatCase{std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        FormatCase{inf, "inf"}, FormatCase{-inf, "-inf"},
        FormatCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
        FormatCase{-std::numeric_limits<double>::quiet_NaN(), "nan"}));

}  // namespace
}  // namespace tamru

namespace tamru {
namespace {

// printf's %.6g with the exponent widened to three digits, as an oracle.
std::string printfSpelling(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  std::string spelled = text;
  const auto marker = spelled.find('e');
  if (marker != std::string::npos && spelled.size() - marker == 4) {
    spelled.insert(marker + 2, "0");
  }
  return spelled;
}

// Away from the spellings above, the digits are those of printf's %.6g:
// across all magnitudes, at exact and near rounding ties, at powers of ten
// and their neighbours, and for random bit patterns.
TEST(FormatNumber, AgreesWithPrintfOnTiesPowersOfTenAndRandomValues) {
  std::mt19937_64 random(20261213);
  std::vector<double> values;
  for (int e = -12; e <= 16; ++e) {
    const double power = std::pow(10.0, e);
    for (double v : {power, 9.999995 * power, 1.000005 * power, 4.5 * power,
                     1.234565 * power}) {
      values.push_back(v);
      values.push_back(std::nextafter(v, 0.0));
      values.push_back(std::nextafter(v, INFINITY));
    }
  }
  for (int e = -320; e <= 308; e += 7) {
    for (double m : {1.0, 1.5, 2.2250738585, 9.9999951, 7.123456789}) {
      values.push_back(m * std::pow(10.0, e));
    }
  }
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-8, 13);
  for (int k = 0; k < 300000; ++k) {
    const double v = mantissa(random) * std::pow(10.0, exponent(random));
    // Round to a tie of the sixth digit and step one unit either way.
    const double scale =
        std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(v))));
    const double tie = (std::floor(v * scale) + 0.5) / scale;
    values.insert(values.end(), {v, tie, std::nextafter(tie, 0.0),
                                 std::nextafter(tie, INFINITY)});
  }
  for (int k = 0; k < 300000; ++k) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  int mismatches = 0;
  for (double v : values) {
    for (double signed_ : {v, -v}) {
      if (std::isnan(signed_)) {
        continue;
      }
      const std::string expected = printfSpelling(signed_);
      const std::string actual = formatNumber(signed_);
      if (actual != expected && ++mismatches <= 10) {
        ADD_FAILURE() << std::hexfloat << signed_ << ": " << actual
                      << " instead of " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tamru
