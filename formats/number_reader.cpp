#include "formats/number_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/powers_of_ten.h"

namespace tamru {

namespace {

constexpr std::size_t blockSize = 1 << 20;

bool isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isSign(int c) { return c == '+' || c == '-'; }

const char* skipDigits(const char* p) {
  while (isDigit(*p)) {
    ++p;
  }
  return p;
}

// An optionally signed run of digits.
NumberReader::Scan scanInteger(const char* first) {
  const char* digits = isSign(*first) ? first + 1 : first;
  const char* stop = skipDigits(digits);
  return {stop, stop != digits};
}

constexpr int maxExactPower = maxExactPowerOfTen;
constexpr int maxExactDigits = 15;  // 10^15 < 2^53: the significand is exact
// Beyond this an exponent cannot bring a short significand into range.
constexpr int maxWrittenExponent = 2 * maxExactPower + maxExactDigits;

// The significant digits of a decimal, gathered while it is scanned, as
// long as they fit an exact double.
struct Significand {
  std::uint64_t digits = 0;
  int count = 0;
  int exponent = 0;  // power of ten that the digits are multiplied by
  bool fits = true;
};

const char* gatherDigits(const char* p, Significand& s, bool fraction) {
  for (; isDigit(*p); ++p) {
    s.exponent -= fraction ? 1 : 0;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (s.digits == 0 && digit == 0) {
      continue;  // leading zeros are no significant digits
    }
    if (++s.count > maxExactDigits) {
      s.fits = false;
    } else {
      s.digits = s.digits * 10 + digit;
    }
  }
  return p;
}

const char* gatherExponent(const char* p, Significand& s) {
  const bool negative = *p == '-';
  const char* digits = isSign(*p) ? p + 1 : p;
  int written = 0;
  for (p = digits; isDigit(*p); ++p) {
    if (written > maxWrittenExponent) {
      s.fits = false;
    } else {
      written = written * 10 + (*p - '0');
    }
  }
  s.exponent += negative ? -written : written;
  return p;
}

// Most forcing values have few digits: the significand and the power of
// ten are then exact doubles, and one multiplication or division rounds
// the value correctly.
bool roundShortDecimal(const Significand& s, bool negative, double& value) {
  if (!s.fits || (s.digits != 0 && (s.exponent < -maxExactPower ||
                                    s.exponent > maxExactPower))) {
    return false;
  }
  const auto exact = static_cast<double>(s.digits);
  const double magnitude = s.digits == 0 ? 0.0
                           : s.exponent >= 0
                               ? exact * exactPowersOfTen[s.exponent]
                               : exact / exactPowersOfTen[-s.exponent];
  value = negative ? -magnitude : magnitude;
  return true;
}

// An optionally signed decimal number with optional fraction and exponent;
// "+", ".", "1e" and "1e+" are taken but are not whole numbers. A short
// one is converted on the way.
NumberReader::Scan scanDecimal(const char* first) {
  const char* integer = isSign(*first) ? first + 1 : first;
  Significand significand;
  const char* p = gatherDigits(integer, significand, false);
  bool hasDigits = p != integer;
  if (*p == '.') {
    const char* fraction = p + 1;
    p = gatherDigits(fraction, significand, true);
    hasDigits = hasDigits || p != fraction;
  }
  if (hasDigits && (*p == 'e' || *p == 'E')) {
    const char* exponent = isSign(p[1]) ? p + 2 : p + 1;
    p = gatherExponent(p + 1, significand);
    hasDigits = p != exponent;
  }
  NumberReader::Scan scan{p, hasDigits};
  scan.converted =
      hasDigits && roundShortDecimal(significand, *first == '-', scan.value);
  return scan;
}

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

ReadFailure convertInteger(const NumberReader::Scan& token, const char* first,
                           std::int32_t& value) {
  const auto result = std::from_chars(skipPlus(first), token.stop, value);
  return result.ec == std::errc() ? ReadFailure::none : ReadFailure::outOfRange;
}

ReadFailure convertDecimal(const NumberReader::Scan& token, const char* first,
                           double& value) {
  if (token.converted) {
    value = token.value;
    return ReadFailure::none;
  }
  const auto result = std::from_chars(skipPlus(first), token.stop, value);
  if (result.ec == std::errc::result_out_of_range) {
    return convertOutOfRange(first, token.stop, value)
               ? ReadFailure::none
               : ReadFailure::outOfRange;
  }
  return result.ec == std::errc() && result.ptr == token.stop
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

ReadFailure readDecimal(const char* first, const char* last, double& value) {
  const NumberReader::Scan token = scanDecimal(first);
  if (!token.whole || token.stop != last) {
    return ReadFailure::notANumber;
  }
  double converted = 0;
  const ReadFailure outcome = convertDecimal(token, first, converted);
  if (outcome == ReadFailure::none) {
    value = converted;
  }
  return outcome;
}

NumberReader::NumberReader(std::FILE* file)
    : file_(file), buffer_(file ? blockSize + 1 : 0) {
  if (file) {
    buffer_[0] = '\0';
  } else {
    failure_ = ReadFailure::noFile;
  }
}

bool NumberReader::read(std::int32_t& value) {
  return readNumber(value, scanInteger, convertInteger);
}

bool NumberReader::read(double& value) {
  return readNumber(value, scanDecimal, convertDecimal);
}

// A scan that stopped at the end of what was read may go on in the next
// block: it is repeated once more of the file is there.
template <typename Number>
bool NumberReader::readNumber(Number& value, Scanner scan,
                              Converter<Number> convert) {
  if (failed() || !skipWhiteSpace()) {
    return false;
  }
  Scan token = scan(buffer_.data() + position_);
  while (token.stop == buffer_.data() + end_ && !atEnd_) {
    refill();  // moves the buffer's contents: scan them anew
    token = scan(buffer_.data() + position_);
  }
  if (!token.whole) {
    return fail(ReadFailure::notANumber);
  }
  Number converted{};
  const ReadFailure outcome =
      convert(token, buffer_.data() + position_, converted);
  if (outcome != ReadFailure::none) {
    return fail(outcome);
  }
  value = converted;
  position_ = static_cast<std::size_t>(token.stop - buffer_.data());
  ++valuesRead_;
  if (position_ < end_ && !isWhiteSpace(buffer_[position_])) {
    firstRunOnValue_ = runOnValues_++ == 0 ? valuesRead_ : firstRunOnValue_;
  }
  return true;
}

void NumberReader::skipByteOrderMark() {
  static const char mark[] = "\xEF\xBB\xBF";
  const std::size_t length = sizeof mark - 1;
  while (file_ && !failed() && end_ - position_ < length && refill()) {
  }
  if (end_ - position_ >= length &&
      std::memcmp(buffer_.data() + position_, mark, length) == 0) {
    position_ += length;
  }
}

bool NumberReader::skipWhiteSpace() {
  for (;;) {
    const char* p = buffer_.data() + position_;
    while (isWhiteSpace(*p)) {
      ++p;
    }
    position_ = static_cast<std::size_t>(p - buffer_.data());
    if (position_ < end_) {
      return true;
    }
    if (!refill()) {
      return fail(std::ferror(file_) ? ReadFailure::readError
                                     : ReadFailure::endOfFile);
    }
  }
}

// Moves what is left to the front and reads the next block behind it; a
// number longer than the buffer makes the buffer grow.
bool NumberReader::refill() {
  if (atEnd_) {
    return false;
  }
  std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
  end_ -= position_;
  position_ = 0;
  const std::size_t capacity = buffer_.size() - 1;
  if (end_ == capacity) {
    buffer_.resize(2 * capacity + 1);
  }
  const std::size_t got =
      std::fread(buffer_.data() + end_, 1, buffer_.size() - 1 - end_, file_);
  end_ += got;
  buffer_[end_] = '\0';
  atEnd_ = got == 0;
  return !atEnd_;
}

bool NumberReader::fail(ReadFailure failure) {
  failure_ = failure;
  return false;
}

}  // namespace tamru
