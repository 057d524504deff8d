#include "formats/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/powers_of_ten.h"

namespace tamru {

namespace {

constexpr int significantDigits = 6;
constexpr std::ptrdiff_t minExponentDigits = 3;

// The doubles nearest to 10^0 … 10^-5: where a magnitude's exponent changes.
constexpr double nearestNegativePowersOfTen[] = {1e0,  1e-1, 1e-2,
                                                 1e-3, 1e-4, 1e-5};
// Magnitudes whose scaling to six integer digits takes one multiplication
// or division by an exact power of ten.
constexpr double smallestQuick = 1e-5;
constexpr double beyondQuick = 1e11;
constexpr int smallestQuickExponent = -5;
constexpr int largestQuickExponent = 10;
constexpr std::uint64_t smallestSixDigits = 100000;
constexpr std::uint64_t beyondSixDigits = 1000000;
// The scaled value is off by at most 2^-53 relative (1.2e-10 absolute);
// a fraction this close to a half is left to the exact conversion.
constexpr double nearHalf = 1e-6;

// to_chars writes at least two exponent digits; pad to three.
char* widenExponent(char* first, char* last) {
  char* marker = static_cast<char*>(std::memchr(first, 'e', last - first));
  if (!marker) {
    return last;
  }
  char* digits = marker + 2;  // past 'e' and the sign
  const std::ptrdiff_t missing = minExponentDigits - (last - digits);
  if (missing <= 0) {
    return last;
  }
  std::memmove(digits + missing, digits, last - digits);
  std::memset(digits, '0', missing);
  return last + missing;
}

// Decimal exponent of a magnitude in the quick range; one off next to a
// power of ten, which the rounding of the scaled digits puts right.
int decimalExponent(double magnitude) {
  int exponent = 0;
  if (magnitude >= 1) {
    while (exponent < largestQuickExponent &&
           magnitude >= exactPowersOfTen[exponent + 1]) {
      ++exponent;
    }
  } else {
    while (exponent > smallestQuickExponent &&
           magnitude < nearestNegativePowersOfTen[-exponent]) {
      --exponent;
    }
  }
  return exponent;
}

double scaleByPowerOfTen(double magnitude, int power) {
  return power >= 0 ? magnitude * exactPowersOfTen[power]
                    : magnitude / exactPowersOfTen[-power];
}

// Drops trailing zeros of a fraction, and the point when none is left.
char* dropTrailingZeros(char* point, char* last) {
  while (last > point + 1 && last[-1] == '0') {
    --last;
  }
  return last == point + 1 ? point : last;
}

// Lays out six significant digits with decimal exponent x as %g does.
char* layOut(char* out, const char (&digits)[significantDigits], int x) {
  if (x < -4 || x >= significantDigits) {
    *out++ = digits[0];
    char* point = out;
    *out++ = '.';
    out = std::copy(digits + 1, digits + significantDigits, out);
    out = dropTrailingZeros(point, out);
    *out++ = 'e';
    *out++ = x < 0 ? '-' : '+';
    const int e = x < 0 ? -x : x;
    *out++ = static_cast<char>('0' + e / 100);
    *out++ = static_cast<char>('0' + e / 10 % 10);
    *out++ = static_cast<char>('0' + e % 10);
    return out;
  }
  if (x >= 0) {
    out = std::copy(digits, digits + x + 1, out);
    char* point = out;
    *out++ = '.';
    out = std::copy(digits + x + 1, digits + significantDigits, out);
    return dropTrailingZeros(point, out);
  }
  *out++ = '0';
  char* point = out;
  *out++ = '.';
  out = std::fill_n(out, -x - 1, '0');
  out = std::copy(digits, digits + significantDigits, out);
  return dropTrailingZeros(point, out);
}

// Most discharges lie where scaling to six integer digits is exact enough
// to round correctly; returns nullptr where it is not (very small or large
// magnitudes, zero, infinities, and values next to a rounding tie).
char* formatQuickly(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= smallestQuick && magnitude < beyondQuick)) {
    return nullptr;
  }
  int x = decimalExponent(magnitude);
  const double scaled = scaleByPowerOfTen(magnitude, significantDigits - 1 - x);
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < nearHalf) {
    return nullptr;
  }
  auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  if (rounded == beyondSixDigits) {
    rounded = smallestSixDigits;
    ++x;
  }
  if (rounded < smallestSixDigits || rounded >= beyondSixDigits) {
    return nullptr;
  }
  char digits[significantDigits];
  for (int k = significantDigits - 1; k >= 0; --k) {
    digits[k] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  }
  if (value < 0) {
    *out++ = '-';
  }
  return layOut(out, digits, x);
}

}  // namespace

char* formatNumber(char* out, double value) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  if (char* end = formatQuickly(out, value)) {
    return end;
  }
  const auto result =
      std::to_chars(out, out + maxFormattedLength, value,
                    std::chars_format::general, significantDigits);
  return widenExponent(out, result.ptr);
}

std::string formatNumber(double value) {
  char text[maxFormattedLength];
  return std::string(text, formatNumber(text, value));
}

std::string shortestText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace tamru
