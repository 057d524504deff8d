/*
 * Formats a double with six significant digits, as printf's %.6g does, using to_chars. It then
 * widens the exponent to at least three digits, and every NaN is written as "nan".
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tamru {

namespace {

constexpr int significantDigits = 6;
constexpr std::ptrdiff_t minExponentDigits = 3;

// to_chars writes at least two exponent digits; pad to three.
char* widenExponent(char* first, char* last) {
  char* marker = static_cast<char*>(std::memchr(first, 'e', last - first));
  if (!marker) {
    return last;
  }
  // "1.23457e+06" has 2 exponent digits, so missing is 1 and the text becomes "1.23457e+006".
  char* digits = marker + 2;  // past 'e' and the sign
  const std::ptrdiff_t missing = minExponentDigits - (last - digits);
  if (missing <= 0) {
    return last;
  }
  // This writes past the old end, so out needs room for maxFormattedLength characters.
  std::memmove(digits + missing, digits, last - digits);
  std::memset(digits, '0', missing);
  return last + missing;
}

}  // namespace

char* formatNumber(char* out, double value) {
  // The sign of a NaN is dropped, so a negative NaN also prints as "nan".
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  const auto result = std::to_chars(out, out + maxFormattedLength, value,
                                    std::chars_format::general,
                                    significantDigits);
  return widenExponent(out, result.ptr);
}

std::string formatNumber(double value) {
  char text[maxFormattedLength];
  return std::string(text, formatNumber(text, value));
}

}  // namespace tamru
