/*
 * Checks formatNumber against a table of exact spellings: zeros, rounding, ties to even,
 * three-digit exponents, extremes, infinities and NaNs. It also sweeps many magnitudes, comparing
 * the digits with snprintf's %.6g. In the sweep, a three-digit exponent that starts with 0 is cut
 * back to printf's two digits before comparing.
 */
#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tamru {
namespace {

struct FormatCase {
  double value;
  const char* text;
};

// Lets googletest name each case by its expected text.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.text; }

class FormatNumber : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumber, SpellsTheValueAsTheResultFileDoes) {
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, FormatNumber,
    ::testing::Values(
        FormatCase{0.0, "0"}, FormatCase{-0.0, "-0"},
        FormatCase{12.5, "12.5"}, FormatCase{100, "100"},
        FormatCase{-0.5, "-0.5"}, FormatCase{1.0 / 3, "0.333333"},
        FormatCase{123456, "123456"},
        // Seven or more significant digits are rounded to six.
        FormatCase{1234567, "1.23457e+006"},
        FormatCase{3.14159265, "3.14159"},
        FormatCase{999999.5, "1e+006"}, FormatCase{999999.4, "999999"},
        // Exact ties round to even, as printf does.
        FormatCase{123456.5, "123456"}, FormatCase{0.125, "0.125"},
        FormatCase{2.5e7, "2.5e+007"}, FormatCase{2.5e-6, "2.5e-006"},
        FormatCase{1.5e-5, "1.5e-005"}, FormatCase{0.0001, "0.0001"},
        FormatCase{0.00012345678, "0.000123457"},
        FormatCase{-1e-5, "-1e-005"}, FormatCase{1e100, "1e+100"},
        FormatCase{-1.7976931348623157e308, "-1.79769e+308"},
        FormatCase{std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        FormatCase{inf, "inf"}, FormatCase{-inf, "-inf"},
        FormatCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
        FormatCase{-std::numeric_limits<double>::quiet_NaN(), "nan"}));

// Away from the spellings above, the digits are those of printf's %.6g.
TEST(FormatNumber, DigitsAgreeWithPrintfAcrossMagnitudes) {
  // The range runs from subnormals to near the largest double, in steps of 7 decades.
  for (int exponent = -320; exponent <= 308; exponent += 7) {
    for (double mantissa : {1.0, 1.5, 2.2250738585, 9.9999951, 7.123456789}) {
      // The product need not equal the decimal written; both sides format the same double, so that
      // does not matter.
      const double value = mantissa * std::pow(10.0, exponent);
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.6g", value);
      std::string text = formatNumber(value);
      const auto marker = text.find('e');
      // A size of 5 past the marker means 'e', a sign and three digits. A leading 0 is then
      // dropped, so "1e+006" becomes "1e+06", while "1e+100" stays as printf writes it.
      if (marker != std::string::npos && text[marker + 2] == '0' &&
          text.size() - marker == 5) {
        text.erase(marker + 2, 1);  // printf's two-digit exponent
      }
      EXPECT_EQ(text, expected) << value;
    }
  }
}

}  // namespace
}  // namespace tamru
