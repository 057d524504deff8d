#pragma once
// Reads whitespace-separated numbers from a text file, independent of the
// locale. A read that fails leaves its variable as it was, and every later
// read from the same file fails too.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tamru {

enum class ReadFailure {
  none,
  noFile,      // the file could not be opened
  endOfFile,   // nothing but white space was left
  notANumber,  // the characters do not form a whole number of the kind
  outOfRange,  // a count beyond 32 bits, or a magnitude beyond double
  readError,   // the system could not read the file
};

const char* describe(ReadFailure failure);

// Reads the text [first, last) as one decimal number, to the same double as
// NumberReader reads the same characters from a file. *last must be a
// character that cannot continue a number (a separator, a line end, NUL).
// The value is left as it was unless the result is ReadFailure::none.
ReadFailure readDecimal(const char* first, const char* last, double& value);

class NumberReader {
 public:
  // A null file makes every read fail with ReadFailure::noFile.
  explicit NumberReader(std::FILE* file);

  // Passes over a UTF-8 byte-order mark at the start of the file, which
  // some editors write before the first number; anything else is kept.
  void skipByteOrderMark();
  bool read(std::int32_t& value);
  bool read(double& value);

  ReadFailure failure() const { return failure_; }
  bool failed() const { return failure_ != ReadFailure::none; }
  // Values read successfully so far; the failing one is valuesRead() + 1.
  std::uint64_t valuesRead() const { return valuesRead_; }

  // Values read that ran on into the next one without white space ("1008.0"
  // read as a count, "0.1-0.2" or "10.5.5" read as numbers), and the first
  // of them (counted as valuesRead()); 0 when none did. What is read is the
  // same either way: this only tells.
  std::uint64_t runOnValues() const { return runOnValues_; }
  std::uint64_t firstRunOnValue() const { return firstRunOnValue_; }

  // A scan takes the characters at first for as long as they can continue
  // a number, and tells where it stopped and whether they form a whole one.
  struct Scan {
    const char* stop;
    bool whole;
    bool converted = false;  // value already holds the number
    double value = 0;
  };
  using Scanner = Scan (*)(const char* first);

 private:
  // Converts the whole number [first, token.stop) that a scan took.
  template <typename Number>
  using Converter = ReadFailure (*)(const Scan& token, const char* first,
                                    Number& value);

  template <typename Number>
  bool readNumber(Number& value, Scanner scan, Converter<Number> convert);
  bool skipWhiteSpace();
  bool refill();
  bool fail(ReadFailure failure);

  std::FILE* file_;
  // The unread part of the file read so far, [position_, end_), followed
  // by a NUL that stops every scan at the end of what was read.
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  ReadFailure failure_ = ReadFailure::none;
  std::uint64_t valuesRead_ = 0;
  std::uint64_t runOnValues_ = 0;
  std::uint64_t firstRunOnValue_ = 0;
};

}  // namespace tamru
