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

class NumberReader {
 public:
  // A null file makes every read fail with ReadFailure::noFile.
  explicit NumberReader(std::FILE* file);

  bool read(std::int32_t& value);
  bool read(double& value);

  ReadFailure failure() const { return failure_; }
  bool failed() const { return failure_ != ReadFailure::none; }
  // Values read successfully so far; the failing one is valuesRead() + 1.
  std::uint64_t valuesRead() const { return valuesRead_; }

 private:
  // Character at offset past the read position, or EOF at the file's end.
  int peek(std::size_t offset) {
    return position_ + offset < end_
               ? static_cast<unsigned char>(buffer_[position_ + offset])
               : peekBeyondBuffer(offset);
  }
  int peekBeyondBuffer(std::size_t offset);
  bool refill();
  // Skips white space; false, with the failure recorded, when no
  // characters are left or an earlier read failed.
  bool startNumber();
  std::size_t scanDigits(std::size_t offset);
  std::size_t scanInteger();
  std::size_t scanDecimal();
  // Converts the token [first, last) that the scan measured.
  template <typename Number>
  using Converter = ReadFailure (*)(const char* first, const char* last,
                                    Number& value);
  template <typename Number>
  bool finishRead(Number& value, std::size_t length, Converter<Number> convert);
  bool fail(ReadFailure failure);
  bool succeed(std::size_t length);

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  ReadFailure failure_ = ReadFailure::none;
  std::uint64_t valuesRead_ = 0;
};

}  // namespace tamru
