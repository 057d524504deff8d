#include "number_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tamru {

namespace {

constexpr std::size_t blockSize = 1 << 20;

bool isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isSign(int c) { return c == '+' || c == '-'; }

// from_chars takes no leading '+'.
const char* skipPlus(const char* first) {
  return *first == '+' ? first + 1 : first;
}

// from_chars reports underflow and overflow alike; only an overflow is a
// failure, an underflow reads as the nearest double (0 or subnormal). The
// token is a plain decimal number, so strtod reads it alike in any locale
// that uses '.', which a program that never calls setlocale keeps.
bool convertOutOfRange(const char* first, const char* last, double& value) {
  const std::string token(first, last);
  const double converted = std::strtod(token.c_str(), nullptr);
  if (std::isinf(converted)) {
    return false;
  }
  value = converted;
  return true;
}

ReadFailure convertInteger(const char* first, const char* last,
                           std::int32_t& value) {
  const auto result = std::from_chars(skipPlus(first), last, value);
  return result.ec == std::errc() ? ReadFailure::none : ReadFailure::outOfRange;
}

constexpr double exactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int maxExactPower = 22;
constexpr int maxExactDigits = 15;  // 10^15 < 2^53: the significand is exact

// Most forcing values have few digits: then the significand and the power
// of ten are exact doubles, and one multiplication or division rounds the
// value correctly. False, with value untouched, when that does not hold.
bool convertShortDecimal(const char* p, const char* last, double& value) {
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    ++p;
  }
  std::uint64_t significand = 0;
  int digits = 0;
  int exponent = 0;
  bool inFraction = false;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      inFraction = true;
      continue;
    }
    exponent -= inFraction ? 1 : 0;
    if (significand == 0 && *p == '0') {
      continue;  // leading zeros are no significant digits
    }
    if (++digits > maxExactDigits) {
      return false;
    }
    significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  if (p != last) {
    ++p;  // past 'e'
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') {
      ++p;
    }
    int written = 0;
    for (; p != last; ++p) {
      if (written > 2 * maxExactPower + maxExactDigits) {
        return false;
      }
      written = written * 10 + (*p - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  if (significand != 0 &&
      (exponent < -maxExactPower || exponent > maxExactPower)) {
    return false;
  }
  const auto exact = static_cast<double>(significand);
  const double magnitude = significand == 0 ? 0.0
                           : exponent >= 0
                               ? exact * exactPowersOfTen[exponent]
                               : exact / exactPowersOfTen[-exponent];
  value = negative ? -magnitude : magnitude;
  return true;
}

ReadFailure convertDecimal(const char* first, const char* last, double& value) {
  if (convertShortDecimal(first, last, value)) {
    return ReadFailure::none;
  }
  const auto result = std::from_chars(skipPlus(first), last, value);
  if (result.ec == std::errc::result_out_of_range) {
    return convertOutOfRange(first, last, value) ? ReadFailure::none
                                                 : ReadFailure::outOfRange;
  }
  return result.ec == std::errc() && result.ptr == last
             ? ReadFailure::none
             : ReadFailure::notANumber;
}

}  // namespace

const char* describe(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::none:
      return "read";
    case ReadFailure::noFile:
      return "file not open";
    case ReadFailure::endOfFile:
      return "end of file";
    case ReadFailure::notANumber:
      return "not a number";
    case ReadFailure::outOfRange:
      return "out of range";
    case ReadFailure::readError:
      return "read error";
  }
  return "unknown";
}

NumberReader::NumberReader(std::FILE* file)
    : file_(file), buffer_(file ? blockSize : 0) {
  if (!file) {
    failure_ = ReadFailure::noFile;
  }
}

int NumberReader::peekBeyondBuffer(std::size_t offset) {
  while (position_ + offset >= end_) {
    if (!refill()) {
      return EOF;
    }
  }
  return static_cast<unsigned char>(buffer_[position_ + offset]);
}

// Moves what is left to the front and reads the next block behind it; a
// number longer than the buffer makes the buffer grow.
bool NumberReader::refill() {
  if (atEnd_) {
    return false;
  }
  if (position_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
    end_ -= position_;
    position_ = 0;
  }
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
  }
  const std::size_t got =
      std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  return true;
}

bool NumberReader::fail(ReadFailure failure) {
  failure_ = failure;
  return false;
}

bool NumberReader::succeed(std::size_t length) {
  position_ += length;
  ++valuesRead_;
  return true;
}

bool NumberReader::startNumber() {
  if (failed()) {
    return false;
  }
  while (isWhiteSpace(peek(0))) {
    ++position_;
  }
  if (peek(0) == EOF) {
    return fail(std::ferror(file_) ? ReadFailure::readError
                                   : ReadFailure::endOfFile);
  }
  return true;
}

std::size_t NumberReader::scanDigits(std::size_t offset) {
  while (isDigit(peek(offset))) {
    ++offset;
  }
  return offset;
}

// Length of an optionally signed run of digits; 0 when it has no digit.
std::size_t NumberReader::scanInteger() {
  const std::size_t digitsStart = isSign(peek(0)) ? 1 : 0;
  const std::size_t length = scanDigits(digitsStart);
  return length > digitsStart ? length : 0;
}

// Length of an optionally signed decimal number with optional fraction and
// exponent; 0 when the characters taken do not form a whole number ("+",
// ".", "1e", "1e+").
std::size_t NumberReader::scanDecimal() {
  const std::size_t mantissaStart = isSign(peek(0)) ? 1 : 0;
  std::size_t length = scanDigits(mantissaStart);
  std::size_t mantissaDigits = length - mantissaStart;
  if (peek(length) == '.') {
    const std::size_t fractionStart = length + 1;
    length = scanDigits(fractionStart);
    mantissaDigits += length - fractionStart;
  }
  if (mantissaDigits == 0) {
    return 0;
  }
  const int marker = peek(length);
  if (marker == 'e' || marker == 'E') {
    const std::size_t exponentStart =
        length + 1 + (isSign(peek(length + 1)) ? 1 : 0);
    const std::size_t exponentEnd = scanDigits(exponentStart);
    if (exponentEnd == exponentStart) {
      return 0;
    }
    length = exponentEnd;
  }
  return length;
}

bool NumberReader::read(std::int32_t& value) {
  return startNumber() && finishRead(value, scanInteger(), convertInteger);
}

bool NumberReader::read(double& value) {
  return startNumber() && finishRead(value, scanDecimal(), convertDecimal);
}

template <typename Number>
bool NumberReader::finishRead(Number& value, std::size_t length,
                              Converter<Number> convert) {
  if (length == 0) {
    return fail(ReadFailure::notANumber);
  }
  const char* first = buffer_.data() + position_;
  Number converted{};
  const ReadFailure failure = convert(first, first + length, converted);
  if (failure != ReadFailure::none) {
    return fail(failure);
  }
  value = converted;
  return succeed(length);
}

}  // namespace tamru
