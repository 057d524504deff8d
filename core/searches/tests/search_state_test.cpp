// The mechanics every search method shares: the checkpoint text, the random
// source, and the batch bookkeeping of SearchState.

#include "core/searches/search_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/number_format.h"
#include "tests/support/case_table.h"
#include "core/searches/tests/search_test_support.h"

namespace tamru {
namespace fit {
namespace search_test {
namespace {

using case_table::CaseName;

// --- Checkpoint text ---

struct NumberCase {
  const char* name;
  double value;
  const char* text;
};

class ExactNumber : public ::testing::TestWithParam<NumberCase> {};

// Three checks per value: the written line, the shortest form on its own, and the bits read back,
// so -0 keeps its sign and each NaN keeps its sign too.
TEST_P(ExactNumber, IsWrittenShortestAndReadBackToItsBits) {
  const NumberCase& c = GetParam();
  CheckpointWriter writer;
  // line() starts a keyed line and number() appends to it, so the tenth becomes the key x, a
  // blank, 0.1 and a line break.
  writer.line("x").number(c.value);
  EXPECT_EQ(writer.text(), std::string("x ") + c.text + "\n");
  EXPECT_EQ(shortestText(c.value), c.text);

  const std::string text = writer.text();
  CheckpointReader reader(text, "checkpoint");
  const double read = reader.line("x").number();
  // end() throws if any value or line is left, so this also checks that the text holds nothing
  // beyond the one number.
  reader.end();
  // Compared by bits because NaN never equals itself and -0 equals 0 under ==.
  EXPECT_EQ(bitsOf(read), bitsOf(c.value));
}

// The cases sit at the edges of the form: 1/3 needs 16 digits, 1e21 is written in exponent form,
// and the double limits, the signed infinities and the signed NaNs must all survive the round
// trip.
INSTANTIATE_TEST_SUITE_P(
    Table, ExactNumber,
    ::testing::Values(NumberCase{"Tenth", 0.1, "0.1"},
                      NumberCase{"Third", 1.0 / 3, "0.3333333333333333"},
                      NumberCase{"NegativeZero", -0.0, "-0"},
                      NumberCase{"Integer", 123456789, "123456789"},
                      NumberCase{"Large", 1e21, "1e+21"},
                      NumberCase{"Largest", std::numeric_limits<double>::max(),
                                 "1.7976931348623157e+308"},
                      NumberCase{"SmallestNormal",
                                 std::numeric_limits<double>::min(),
                                 "2.2250738585072014e-308"},
                      NumberCase{"SmallestSubnormal",
                                 std::numeric_limits<double>::denorm_min(),
                                 "5e-324"},
                      NumberCase{"Infinity", inf, "inf"},
                      NumberCase{"NegativeInfinity", -inf, "-inf"},
                      NumberCase{"NotANumber", nan, "nan"},
                      NumberCase{"NegativeNotANumber", -nan, "-nan"}),
    CaseName());

TEST(CheckpointText, LinesOfCountsNumbersAndWords) {
  CheckpointWriter writer;
  // The count is 2^64 - 1, the largest an unsigned 64-bit value holds, and it is written in full
  // digits.
  writer.line("a").count(18446744073709551615u).numbers({0.5, -2});
  writer.line("b").words("x y  z");
  writer.line("c");
  // Words are kept as given, the double blank in x y  z included, and a bare key ends right after
  // its name.
  EXPECT_EQ(writer.text(), "a 18446744073709551615 0.5 -2\nb x y  z\nc\n");

  const std::string text = writer.text();
  CheckpointReader reader(text, "checkpoint");
  EXPECT_EQ(reader.line("a").count(), 18446744073709551615u);
  // numbers(2) goes on from where count() stopped on line a, so values are taken in the order they
  // were written.
  EXPECT_EQ(reader.numbers(2), (std::vector<double>{0.5, -2}));
  EXPECT_EQ(reader.line("b").words(), "x y  z");
  // A line with no words reads back as the empty string.
  EXPECT_EQ(reader.line("c").words(), "");
  reader.end();
}

TEST(CheckpointText, WordsWithALineBreakAreRefused) {
  CheckpointWriter writer;
  // A line break inside the words would end the line early and make the rest read as a new key, so
  // the writer refuses it.
  EXPECT_THROW(writer.line("a").words("x\ny"), std::invalid_argument);
}

struct ReadingCase {
  const char* name;
  const char* text;
  // The reads to try; each case's reads must throw before they return.
  std::function<void(CheckpointReader&)> reads;
  const char* message;
};

class FaultyText : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(FaultyText, NamesTheLineAndTheFault) {
  const ReadingCase& c = GetParam();
  // checkpoint is the name every message begins with, as the table's texts show.
  CheckpointReader reader(std::string_view(c.text), "checkpoint");
  try {
    c.reads(reader);
    // Reached only when the reads did not throw.
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // Whole messages are compared, so both the line number and the wording are fixed.
    EXPECT_STREQ(error.what(), c.message);
  }
}

// A key matches only as a whole word (ab is not a). A blank is the only separator, so two blanks
// leave an empty value. Hexadecimal numbers, negative counts and counts of 2^64 are refused.
// Leftover values are found only when the next line or the end is asked for, and they are reported
// on the line that held them.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultyText,
    ::testing::Values(
        ReadingCase{"OtherKey", "a 1\n",
                    [](CheckpointReader& r) { r.line("b"); },
                    "checkpoint line 1 is damaged: \"b\" expected, found \"a\""},
        ReadingCase{"KeyPrefix", "ab 1\n",
                    [](CheckpointReader& r) { r.line("a"); },
                    "checkpoint line 1 is damaged: \"a\" expected, found \"ab\""},
        ReadingCase{"Empty", "", [](CheckpointReader& r) { r.line("a"); },
                    "checkpoint line 1 is damaged: the text is empty"},
        ReadingCase{"TextEnded", "a 1\n",
                    [](CheckpointReader& r) {
                      r.line("a").number();
                      r.line("b");
                    },
                    "checkpoint line 2 is damaged: \"b\" expected, the text has ended"},
        ReadingCase{"NotANumber", "a 1 x\n",
                    [](CheckpointReader& r) { r.line("a").numbers(2); },
                    "checkpoint line 1 is damaged: a number expected, found \"x\""},
        ReadingCase{"Hexadecimal", "a 0x10\n",
                    [](CheckpointReader& r) { r.line("a").number(); },
                    "checkpoint line 1 is damaged: a number expected, found \"0x10\""},
        ReadingCase{"TwoBlanks", "a  1\n",
                    [](CheckpointReader& r) { r.line("a").number(); },
                    "checkpoint line 1 is damaged: a number expected, found \"\""},
        ReadingCase{"NegativeCount", "a -1\n",
                    [](CheckpointReader& r) { r.line("a").count(); },
                    "checkpoint line 1 is damaged: a count expected, found \"-1\""},
        ReadingCase{"CountBeyond64Bits", "a 18446744073709551616\n",
                    [](CheckpointReader& r) { r.line("a").count(); },
                    "checkpoint line 1 is damaged: a count expected, found "
                    "\"18446744073709551616\""},
        ReadingCase{"LineEnded", "a 1\nb 2\n",
                    [](CheckpointReader& r) { r.line("a").numbers(2); },
                    "checkpoint line 1 is damaged: a number expected, the line has "
                    "ended"},
        ReadingCase{"MoreValues", "a 1 2\nb 3\n",
                    [](CheckpointReader& r) {
                      r.line("a").number();
                      r.line("b");
                    },
                    "checkpoint line 1 is damaged: more values than expected"},
        ReadingCase{"MoreValuesAtTheEnd", "a 1 2\n",
                    [](CheckpointReader& r) {
                      // The same leftover, found this time by end() rather than by the next line.
                      r.line("a").number();
                      r.end();
                    },
                    "checkpoint line 1 is damaged: more values than expected"},
        ReadingCase{"CarriageReturn", "a 1\r\n",
                    [](CheckpointReader& r) { r.line("a"); },
                    "checkpoint line 1 is damaged: a carriage return: the "
                    "line ends are not the ones it was written with"},
        ReadingCase{"GoesOn", "a 1\nb 2\n",
                    [](CheckpointReader& r) {
                      r.line("a").number();
                      r.end();
                    },
                    "checkpoint line 2 is damaged: the text goes on after its end"}),
    CaseName());

// --- Random source ---

TEST(RandomSource, RestoredStateContinuesTheSequence) {
  // Five normals first move the engine away from its seeded start.
  RandomSource original(11);
  for (int i = 0; i < 5; ++i) original.normal();
  // A different seed, so any agreement below can come only from restore().
  RandomSource copy(99);
  copy.restore(original.state());
  for (int i = 0; i < 20; ++i) {
    // uniform, normal and index are interleaved, so each kind of draw must continue in step after
    // the restore.
    ASSERT_EQ(bitsOf(copy.uniform()), bitsOf(original.uniform()));
    ASSERT_EQ(bitsOf(copy.normal()), bitsOf(original.normal()));
    ASSERT_EQ(copy.index(7), original.index(7));
  }
}

// Refused texts throw and leave the engine where it was: after three failed restores it still
// gives the same next number as an untouched source with the same seed.
TEST(RandomSource, BrokenStateIsRefusedAndKeepsTheEngine) {
  RandomSource source(5);
  RandomSource untouched(5);
  // An empty text, a short list of numbers and a non-number.
  for (const char* state : {"", "1 2 3", "x"}) {
    try {
      source.restore(state);
      FAIL() << "no exception for \"" << state << "\"";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "not a random generator state");
    }
  }
  EXPECT_EQ(bitsOf(source.uniform()), bitsOf(untouched.uniform()));
}

TEST(RandomSource, NumbersStayInTheirRanges) {
  RandomSource source(3);
  const double low = 1;
  // The next double above 1, so no other double lies between low and high.
  const double high = std::nextafter(1.0, 2.0);
  double sum = 0;
  double squares = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    const double u = source.uniform();
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
    const double between = source.uniform(low, high);
    // With no double between them, a draw can only be one of the two bounds; the high bound counts
    // as inside here, unlike uniform() with no arguments, which stays below 1.
    ASSERT_TRUE(between == low || between == high);
    // An empty range gives its one value exactly.
    ASSERT_EQ(source.uniform(0.7, 0.7), 0.7);
    ASSERT_LT(source.index(3), 3u);
    const double z = source.normal();
    ASSERT_TRUE(std::isfinite(z));
    sum += z;
    squares += z * z;
  }
  // Over 20000 draws the mean's standard error is about 1/sqrt(20000) = 0.007, so 0.03 is about
  // four of them. z squared has variance 2, which gives an error of about 0.01 against the
  // tolerance of 0.05.
  EXPECT_NEAR(sum / draws, 0, 0.03);
  EXPECT_NEAR(squares / draws, 1, 0.05);
}

// --- Batches ---

struct BatchCase {
  const char* name;
  Batch batch;
  // Size of the second batch, every point at 0.125.
  std::size_t points;
  // How many of those points the state evaluates.
  std::uint64_t evaluated;
  // Whether the second batch leaves a stop reason set.
  bool budgetSpent;
};

class BatchAtTheBudget : public ::testing::TestWithParam<BatchCase> {};

// Budget 5, 2 already spent: a splittable batch is cut to 3, a whole one
// runs past the budget.
TEST_P(BatchAtTheBudget, IsCutOnlyWhenSplittable) {
  const BatchCase& c = GetParam();
  // The objective is the coordinate itself, so the smaller point is the better one.
  FunctionProblem problem({0}, {1}, [](const Point& x) { return x[0]; });
  SearchSettings settings;
  settings.budget = 5;
  const Observer observer;
  SearchState state(problem, settings, observer);
  // Two evaluations are spent first, leaving 3 of the budget of 5.
  state.evaluate({{0.5}, {0.25}});
  // The batch kind decides whether the state may cut the batch at the budget.
  const std::vector<double> values =
      state.evaluate(std::vector<Point>(c.points, Point{0.125}), c.batch);
  EXPECT_EQ(values.size(), c.evaluated);
  // The count includes the whole batch when it runs past the budget, as the 2 + 4 = 6 of WholePast
  // shows.
  EXPECT_EQ(state.evaluations(), 2 + c.evaluated);
  EXPECT_EQ(state.stopReason().has_value(), c.budgetSpent);
  // 0.125 beats the 0.25 of the first batch as soon as any point of the second batch was
  // evaluated.
  EXPECT_EQ(state.best(), Point{c.evaluated > 0 ? 0.125 : 0.25});
}

// SplittableWithin reaches 4 of 5 without a stop. ToTheBudget lands on 5 and stops. Cut trims 4
// points to 3. WholePast runs all 4 points, to 6 evaluations. An empty batch sets nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchAtTheBudget,
    ::testing::Values(
        BatchCase{"SplittableWithin", Batch::splittable, 2, 2, false},
        BatchCase{"SplittableToTheBudget", Batch::splittable, 3, 3, true},
        BatchCase{"SplittableCut", Batch::splittable, 4, 3, true},
        BatchCase{"WholePast", Batch::whole, 4, 4, true},
        BatchCase{"Empty", Batch::whole, 0, 0, false}),
    CaseName());

// Progress after every batch that was evaluated; the stop is asked before
// every batch that is not empty, and none is evaluated after it.
TEST(Batches, ProgressAfterEachAndStopBefore) {
  FunctionProblem problem({0}, {1}, [](const Point& x) { return x[0]; });
  std::vector<std::string> calls;
  Observer observer;
  // Records each report with the evaluation count and the best value so far.
  observer.progress = [&](std::uint64_t evaluations, double best) {
    calls.push_back("progress " + std::to_string(evaluations) + " " +
                    shortestText(best));
  };
  observer.stopRequested = [&] {
    calls.push_back("stop?");
    // The answer is false on the first and the third request and true on the fifth: the calls list
    // reaches 1, then 3, then 5, and only 5 is above 4.
    return calls.size() > 4;
  };
  SearchState state(problem, SearchSettings{}, observer);
  state.evaluate({{0.5}, {0.75}});
  // An empty batch asks for no stop, reports no progress and never reaches the problem, as the
  // expected lists show.
  state.evaluate({});
  state.evaluate({{0.25}});
  EXPECT_FALSE(state.stopReason());
  // The stop is asked before the batch, so this point is never evaluated and nothing is returned.
  EXPECT_TRUE(state.evaluate({{0.125}}).empty());
  EXPECT_EQ(state.stopReason(), StopReason::interrupted);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop?", "progress 2 0.5", "stop?",
                                             "progress 3 0.25", "stop?"}));
  // Only the two non-empty batches before the stop reached the problem.
  EXPECT_EQ(problem.batchSizes, (std::vector<std::size_t>{2, 1}));
}

}  // namespace
}  // namespace search_test
}  // namespace fit
}  // namespace tamru
