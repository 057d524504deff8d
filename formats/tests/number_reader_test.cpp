/*
 * Tests NumberReader, which reads doubles and 32-bit counts one at a time from a FILE*; here the
 * FILE* is a MemoryFile over the test's text. Each read skips white space and takes a number, and
 * the next read starts at the first character not taken. A failure leaves the target unchanged,
 * records a ReadFailure and makes every later read fail. Tables fix the accepted spellings and
 * failure kinds. Generated texts check block boundaries and check that each double is the nearest
 * one, as strtod gives it. The reader also counts values that run straight into the next character
 * without white space.
 */
#include "formats/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/tests/memory_file.h"

namespace tamru {
namespace {

constexpr double kept = -123.25;  // what a failed read must leave untouched

struct DoubleCase {
  const char* text;
  bool ok;
  double value;  // the value read, or kept after a failure
  ReadFailure failure;
};

// Test names show the input with its white space escaped.
std::string quoted(const char* text) {
  // The two tables align by position, so a tab maps to t, a carriage return to r, and so on. Other
  // characters are copied as they are.
  static const char whiteSpace[] = "\t\r\n\v\f";
  static const char letters[] = "trnvf";
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    const char* found = std::strchr(whiteSpace, *p);
    if (found) {
      out += '\\';
      out += letters[found - whiteSpace];
    } else {
      out += *p;
    }
  }
  return out + '"';
}

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << quoted(c.text); }

class ReadDouble : public ::testing::TestWithParam<DoubleCase> {};

// Reads one value of the case's kind from its text, starting from a value
// that a failed read must leave untouched.
template <typename Case, typename Number>
void expectRead(const Case& c, Number start) {
  // The file stays open while the reader uses it and is closed when this function returns.
  MemoryFile file(c.text);
  NumberReader reader(file.get());
  Number value = start;
  EXPECT_EQ(reader.read(value), c.ok);
  // memcmp compares bits, so it tells -0.0 from 0.0, which == would not; the "-0" and "-1e-400"
  // cases rely on this. c.value must have the same type as Number.
  EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << value;
  EXPECT_EQ(reader.failure(), c.failure);
}

TEST_P(ReadDouble, ReadsOrFailsKeepingTheValue) {
  expectRead(GetParam(), kept);
}

const double smallestSubnormal = std::numeric_limits<double>::denorm_min();

// "0x10" reads 0 and "1,5" reads 1, succeeding and stopping at the x or the comma. A number that
// lacks digits after e or after a sign fails rather than falling back to the digits before. 3e-324
// lies nearer the smallest subnormal than zero, and a decimal that rounds above the largest double
// is out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDouble,
    ::testing::Values(
        DoubleCase{"12.5", true, 12.5, ReadFailure::none},
        DoubleCase{"  \t\r\n\v\f-0.25", true, -0.25, ReadFailure::none},
        DoubleCase{"+7", true, 7, ReadFailure::none},
        DoubleCase{"-0", true, -0.0, ReadFailure::none},
        DoubleCase{"5.", true, 5, ReadFailure::none},
        DoubleCase{".5", true, 0.5, ReadFailure::none},
        DoubleCase{"-.5", true, -0.5, ReadFailure::none},
        DoubleCase{"1e3", true, 1000, ReadFailure::none},
        DoubleCase{"1E+3", true, 1000, ReadFailure::none},
        DoubleCase{"2.5e-3", true, 2.5e-3, ReadFailure::none},
        DoubleCase{"0.1", true, 0.1, ReadFailure::none},
        DoubleCase{"1.7976931348623157e308", true,
                   std::numeric_limits<double>::max(), ReadFailure::none},
        // Underflow is no failure: the nearest double, subnormal or zero.
        DoubleCase{"1e-400", true, 0.0, ReadFailure::none},
        DoubleCase{"-1e-400", true, -0.0, ReadFailure::none},
        DoubleCase{"4.9e-324", true, smallestSubnormal, ReadFailure::none},
        DoubleCase{"3e-324", true, smallestSubnormal, ReadFailure::none},
        // Overflow is.
        DoubleCase{"1e400", false, kept, ReadFailure::outOfRange},
        DoubleCase{"-1e400", false, kept, ReadFailure::outOfRange},
        DoubleCase{"1.7976931348623159e308", false, kept,
                   ReadFailure::outOfRange},
        DoubleCase{"", false, kept, ReadFailure::endOfFile},
        DoubleCase{" \n\t ", false, kept, ReadFailure::endOfFile},
        DoubleCase{"+", false, kept, ReadFailure::notANumber},
        DoubleCase{"-", false, kept, ReadFailure::notANumber},
        DoubleCase{".", false, kept, ReadFailure::notANumber},
        DoubleCase{"-.", false, kept, ReadFailure::notANumber},
        DoubleCase{".e5", false, kept, ReadFailure::notANumber},
        DoubleCase{"1e", false, kept, ReadFailure::notANumber},
        DoubleCase{"1e+", false, kept, ReadFailure::notANumber},
        DoubleCase{"1e-x", false, kept, ReadFailure::notANumber},
        DoubleCase{"+-1", false, kept, ReadFailure::notANumber},
        DoubleCase{"abc", false, kept, ReadFailure::notANumber},
        DoubleCase{"inf", false, kept, ReadFailure::notANumber},
        DoubleCase{"nan", false, kept, ReadFailure::notANumber},
        DoubleCase{"0x10", true, 0, ReadFailure::none},
        DoubleCase{"1,5", true, 1, ReadFailure::none}));

struct IntCase {
  const char* text;
  bool ok;
  std::int32_t value;
  ReadFailure failure;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << quoted(c.text); }

class ReadCount : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadCount, ReadsOrFailsKeepingTheValue) {
  expectRead(GetParam(), std::int32_t{-77});
}

// Counts stop at a point or an e, so "3.0" reads 3 and "1e3" reads 1. The lowest int32 is written
// as -2147483647 - 1 because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCount,
    ::testing::Values(
        IntCase{"42", true, 42, ReadFailure::none},
        IntCase{" +42", true, 42, ReadFailure::none},
        IntCase{"-3", true, -3, ReadFailure::none},
        IntCase{"007", true, 7, ReadFailure::none},
        IntCase{"2147483647", true, 2147483647, ReadFailure::none},
        IntCase{"-2147483648", true, -2147483647 - 1, ReadFailure::none},
        IntCase{"2147483648", false, -77, ReadFailure::outOfRange},
        IntCase{"-2147483649", false, -77, ReadFailure::outOfRange},
        IntCase{"99999999999999999999", false, -77, ReadFailure::outOfRange},
        IntCase{"3.0", true, 3, ReadFailure::none},
        IntCase{"1e3", true, 1, ReadFailure::none},
        IntCase{"", false, -77, ReadFailure::endOfFile},
        IntCase{"-", false, -77, ReadFailure::notANumber},
        IntCase{".5", false, -77, ReadFailure::notANumber},
        IntCase{"x1", false, -77, ReadFailure::notANumber}));

// Reads doubles until the first failure and returns what was read, each
// followed by a blank, and how the reading ended.
std::string readAll(const std::string& text) {
  MemoryFile file(text);
  NumberReader reader(file.get());
  std::string out;
  double value = 0;
  while (reader.read(value)) {
    out += std::to_string(value) + ' ';
  }
  return out + describe(reader.failure());
}

TEST(NumberReader, NextReadStartsAtTheFirstCharacterNotTaken) {
  // After 1.2 the next read starts at the second point and gives 0.3. In 1e5e3 the leftover e3 is
  // not a number. A sign begins a new number, so -5-6 gives two values.
  EXPECT_EQ(readAll("1.2.3"), "1.200000 0.300000 end of file");
  EXPECT_EQ(readAll("1e5e3"), "100000.000000 not a number");
  EXPECT_EQ(readAll("-5-6"), "-5.000000 -6.000000 end of file");
  EXPECT_EQ(readAll("1 2\r\n3\t4"),
            "1.000000 2.000000 3.000000 4.000000 end of file");
}

// The count stops at the point, so the next double read is ".0", that is 0, before 7.
TEST(NumberReader, CountWrittenWithAFractionLeavesTheFractionAsNextValue) {
  MemoryFile file("3.0 7");
  NumberReader reader(file.get());
  std::int32_t n = 0;
  double first = -1;
  double second = -1;
  ASSERT_TRUE(reader.read(n));
  ASSERT_TRUE(reader.read(first));
  ASSERT_TRUE(reader.read(second));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(second, 7.0);
}

// x fails the second read. 2 and 3 are never read, and neither the double nor the count changes
// afterwards.
TEST(NumberReader, AFailureStopsEveryLaterReadOfTheFile) {
  MemoryFile file("1 x 2 3");
  NumberReader reader(file.get());
  double value = 0;
  ASSERT_TRUE(reader.read(value));
  EXPECT_FALSE(reader.read(value));
  EXPECT_FALSE(reader.read(value));
  std::int32_t count = 5;
  EXPECT_FALSE(reader.read(count));
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(reader.valuesRead(), 1u);
  EXPECT_EQ(reader.failure(), ReadFailure::notANumber);
}

// A null FILE* is reported as noFile, not as end of file.
TEST(NumberReader, WithoutAFileEveryReadFails) {
  NumberReader reader(nullptr);
  double value = 4;
  EXPECT_FALSE(reader.read(value));
  EXPECT_EQ(value, 4.0);
  EXPECT_EQ(reader.failure(), ReadFailure::noFile);
}

// Numbers straddling the 1 MiB block boundary, and a single number longer
// than a block, must read as if the file were one piece.
TEST(NumberReader, NumbersAcrossAndLongerThanTheBlock) {
  const std::size_t block = 1 << 20;
  // The spaces end three bytes before the boundary, so 123.456 begins in the first block and ends
  // in the second.
  std::string text(block - 3, ' ');
  text += "123.456 ";
  // The second number has block + 10 zeros after the point, then 25, which is 25 × 10^-(block +
  // 12). The exponent block + 12 brings it back to exactly 25.
  text += "0." + std::string(block + 10, '0') + "25e" +
          std::to_string(block + 12) + " 9";
  MemoryFile file(text);
  NumberReader reader(file.get());
  double a = 0;
  double b = 0;
  double c = 0;
  ASSERT_TRUE(reader.read(a));
  ASSERT_TRUE(reader.read(b));
  ASSERT_TRUE(reader.read(c));
  EXPECT_EQ(a, 123.456);
  EXPECT_EQ(b, 25.0);
  EXPECT_EQ(c, 9.0);
  // After the final 9 only end of file remains.
  EXPECT_FALSE(reader.read(c));
  EXPECT_EQ(reader.failure(), ReadFailure::endOfFile);
}

// Every value reads as the double nearest to its decimal, as strtod gives
// it, whichever way the reader converts it: short and long significands,
// leading zeros, and exponents in and beyond the range of exact powers.
TEST(NumberReader, ValuesAreTheNearestDoubles) {
  std::mt19937_64 random(1213);
  std::uniform_int_distribution<int> digitCount(1, 20);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::string text;
  std::vector<std::string> tokens;
  // Every third token is negative, and of the rest every fifth has a +. Every seventh token starts
  // with three zeros, and even tokens carry an exponent, with e and E in turn.
  for (int k = 0; k < 200000; ++k) {
    std::string token = k % 3 == 0 ? "-" : (k % 5 == 0 ? "+" : "");
    const int digits = digitCount(random);
    // point runs from -1 to digits. -1 and digits match no digit index, so those tokens have no
    // point, while 0 puts the point first, as in .5.
    const int point = static_cast<int>(random() % (digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) {
        token += '.';
      }
      token +=
          static_cast<char>('0' + (k % 7 == 0 && d < 3 ? 0 : digit(random)));
    }
    if (k % 2 == 0) {
      token += (k % 4 == 0 ? "e" : "E") + std::to_string(exponent(random));
    }
    tokens.push_back(token);
    // Separators alternate between space and newline.
    text += token + (k % 2 ? "\n" : " ");
  }
  MemoryFile file(text);
  NumberReader reader(file.get());
  int mismatches = 0;
  for (const std::string& token : tokens) {
    double value = 0;
    ASSERT_TRUE(reader.read(value)) << token;
    // strtod is the reference, and the bits must match exactly.
    const double expected = std::strtod(token.c_str(), nullptr);
    if (std::memcmp(&value, &expected, sizeof value) != 0 &&
        ++mismatches <= 10) {
      ADD_FAILURE() << token << " read " << std::hexfloat << value
                    << " instead of " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tamru

namespace tamru {
namespace {

// Numbers that run on into the next without white space: read as before,
// and told.
struct RunOnCase {
  const char* text;
  std::vector<double> values;  // every value read, the count first
  // How many values were followed directly by a character other than white space.
  std::uint64_t runOnValues;
  // The 1-based number of the first such value, with the count as value 1. It is 0 when no value
  // ran on.
  std::uint64_t firstRunOnValue;
};

void PrintTo(const RunOnCase& c, std::ostream* os) { *os << quoted(c.text); }

class RunOn : public ::testing::TestWithParam<RunOnCase> {};

TEST_P(RunOn, IsToldWithoutChangingWhatIsRead) {
  const RunOnCase& c = GetParam();
  MemoryFile file(c.text);
  NumberReader reader(file.get());
  std::int32_t count = 0;
  // The count is read as an int32 first, so in "1008.0" it stops at the point, and the ".0" that
  // follows is read as a double.
  ASSERT_TRUE(reader.read(count));
  std::vector<double> values{static_cast<double>(count)};
  for (double value = 0; reader.read(value);) {
    values.push_back(value);
  }
  EXPECT_EQ(values, c.values);
  EXPECT_EQ(reader.runOnValues(), c.runOnValues);
  EXPECT_EQ(reader.firstRunOnValue(), c.firstRunOnValue);
}

// In "1 10.5.5 1+2", 10.5 runs into .5 (value 2) and 1 runs into +2 (value 4), giving two run-ons,
// the first at value 2. In "3e2 1" the count 3 runs on, and the e2 after it fails, leaving only 3.
// A last value at end of file, such as 0.2 without a newline, is not a run-on.
INSTANTIATE_TEST_SUITE_P(
    Table, RunOn,
    ::testing::Values(RunOnCase{"2 0.1 0.2\n", {2, 0.1, 0.2}, 0, 0},
                      RunOnCase{"2\t0.1\r\n0.2", {2, 0.1, 0.2}, 0, 0},
                      RunOnCase{"1008.0", {1008, 0.0}, 1, 1},
                      RunOnCase{"3e2 1", {3}, 1, 1},
                      RunOnCase{"1 0.1-0.2 5", {1, 0.1, -0.2, 5}, 1, 2},
                      RunOnCase{"1 10.5.5 1+2", {1, 10.5, 0.5, 1, 2}, 2, 2},
                      // A number cut by something that is none: told, and
                      // the next read fails as it always did.
                      RunOnCase{"1 7x", {1, 7}, 1, 2}));

}  // namespace
}  // namespace tamru
