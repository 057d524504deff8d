#include "core/searches/bounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// The defaults as docs/tamru-fit.md documents them, in the parameter file's order.
const Bounds documentedDefaults = {{
    {0, 0.1},
    {0.6, 0.6},
    {5, 50},
    {50, 150},
    {10, 100},
    {0.1, 0.6},
    {0.5, 1.5},
    {0.05, 0.3},
    {5, 60},
    {0.5, 2},
    {0.05, 0.7},
    {0.01, 0.3},
    {0.9, 0.9999},
    {0.5, 0.99},
}};

void expectBounds(const Bounds& actual, const Bounds& expected) {
  for (std::size_t k = 0; k < parameterCount; ++k) {
    EXPECT_EQ(actual[k].lower, expected[k].lower) << parameterTable()[k].fileName;
    EXPECT_EQ(actual[k].upper, expected[k].upper) << parameterTable()[k].fileName;
  }
}

// --- Files that are read ---

struct Change {
  std::size_t parameter;
  double lower;
  double upper;
};

struct GoodCase : NamedCase {
  const char* text;
  std::vector<Change> changes;  // from the defaults
};

class GoodBoundsFile : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodBoundsFile, ChangesOnlyTheNamedParameters) {
  Bounds expected = documentedDefaults;
  for (const Change& change : GetParam().changes) {
    expected[change.parameter] = {change.lower, change.upper};
  }
  expectBounds(parseBounds(GetParam().text, "b.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodBoundsFile,
    ::testing::Values(
        GoodCase{{"Empty"}, "", {}},
        GoodCase{{"CommentsAndBlankLinesOnly"}, "# bounds\n\n  \t\n# end", {}},
        GoodCase{{"RangeWithCommentsAndBlankLines"},
                 "# wider upper layer\n\nupperTensionCapacity 10 40  # mm\n\n",
                 {{2, 10, 40}}},
        GoodCase{
            {"OneValueFixes"}, "initialMoistureRatio 0.8", {{1, 0.8, 0.8}}},
        GoodCase{{"EqualBoundsFix"},
                 "imperviousFraction 0.02 0.02",
                 {{0, 0.02, 0.02}}},
        GoodCase{{"PlusSignAndExponent"},
                 "freeWaterCapacity +5 6e1\ngroundwaterRecession 9E-1 "
                 "+9.999e-1",
                 {{8, 5, 60}, {12, 0.9, 0.9999}}},
        GoodCase{{"PointWithoutDigitsOnOneSide"},
                 "freeWaterCurveExponent .5 2.",
                 {{9, 0.5, 2}}},
        // No range is imposed on a parameter, as in the parameter file.
        GoodCase{
            {"NegativeZero"}, "imperviousFraction -0 0.05", {{0, -0.0, 0.05}}},
        GoodCase{
            {"TabsCarriageReturnsAndCommentAgainstANumber"},
            "deepTensionCapacity\t10\t90#wide\r\ninterflowRecession 0.7\r\n",
            {{4, 10, 90}, {13, 0.7, 0.7}}},
        GoodCase{{"EveryParameterInAnyOrder"},
                 "interflowRecession 0.6 0.7\n"
                 "groundwaterRecession 0.95 0.99\n"
                 "groundwaterOutflowRate 0.02 0.2\n"
                 "interflowOutflowRate 0.1 0.5\n"
                 "freeWaterCurveExponent 1 1.5\n"
                 "freeWaterCapacity 10 30\n"
                 "deepEvaporationFactor 0.1 0.2\n"
                 "evaporationFactor 0.8 1.2\n"
                 "tensionCurveExponent 0.2 0.4\n"
                 "deepTensionCapacity 20 80\n"
                 "lowerTensionCapacity 60 120\n"
                 "upperTensionCapacity 10 30\n"
                 "initialMoistureRatio 0.5 0.7\n"
                 "imperviousFraction 0.01 0.05\n",
                 {{0, 0.01, 0.05},
                  {1, 0.5, 0.7},
                  {2, 10, 30},
                  {3, 60, 120},
                  {4, 20, 80},
                  {5, 0.2, 0.4},
                  {6, 0.8, 1.2},
                  {7, 0.1, 0.2},
                  {8, 10, 30},
                  {9, 1, 1.5},
                  {10, 0.1, 0.5},
                  {11, 0.02, 0.2},
                  {12, 0.95, 0.99},
                  {13, 0.6, 0.7}}}),
    CaseName());

TEST(Bounds, OnlyTheInitialMoistureRatioIsFixedByDefault) {
  for (std::size_t k = 0; k < parameterCount; ++k) {
    EXPECT_EQ(defaultBounds()[k].fixed(), k == 1) << parameterTable()[k].fileName;
  }
}

// --- Files that are refused ---

struct BadCase : NamedCase {
  const char* text;
  const char* message;
};

class BadBoundsFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBoundsFile, IsRefusedWithItsMessage) {
  try {
    parseBounds(GetParam().text, "b.txt");
    ADD_FAILURE() << "no error";
  } catch (const BoundsError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadBoundsFile,
    ::testing::Values(
        BadCase{{"UnknownName"},
                "# comment\nupperTensionCapacity 10 40\nupperTension 10 40",
                "b.txt: line 3: unknown parameter \"upperTension\""},
        BadCase{{"DuplicateName"},
                "upperTensionCapacity 10 40\n\nupperTensionCapacity 20",
                "b.txt: line 3: upperTensionCapacity is already given on "
                "line 1"},
        BadCase{{"LowerAboveUpper"},
                "freeWaterCapacity 60 59.999",
                "b.txt: line 1: the lower bound of freeWaterCapacity is above "
                "its upper bound"},
        BadCase{{"NotANumber"},
                "upperTensionCapacity 10 forty",
                "b.txt: line 1: \"forty\" is not a finite number"},
        BadCase{{"DecimalComma"},
                "tensionCurveExponent 0,1 0.6",
                "b.txt: line 1: \"0,1\" is not a finite number"},
        BadCase{{"Hexadecimal"},
                "freeWaterCapacity 0x10 60",
                "b.txt: line 1: \"0x10\" is not a finite number"},
        // A plus sign is taken off before the number is read, but not one
        // before a minus sign.
        BadCase{{"PlusThenMinus"},
                "imperviousFraction +-0.1 0",
                "b.txt: line 1: \"+-0.1\" is not a finite number"},
        BadCase{{"Infinity"},
                "freeWaterCapacity 5 inf",
                "b.txt: line 1: \"inf\" is not a finite number"},
        BadCase{{"NaN"},
                "freeWaterCapacity nan 60",
                "b.txt: line 1: \"nan\" is not a finite number"},
        BadCase{{"Overflow"},
                "freeWaterCapacity 5 1e400",
                "b.txt: line 1: \"1e400\" is not a finite number"},
        BadCase{{"TooManyFields"},
                "upperTensionCapacity 10 40 50",
                "b.txt: line 1: upperTensionCapacity needs a lower and an "
                "upper bound, or one fixed value"},
        BadCase{{"NameAlone"},
                "upperTensionCapacity",
                "b.txt: line 1: upperTensionCapacity needs a lower and an "
                "upper bound, or one fixed value"},
        BadCase{{"BoundsCommentedOut"},
                "\n\nupperTensionCapacity # 10 40",
                "b.txt: line 3: upperTensionCapacity needs a lower and an "
                "upper bound, or one fixed value"},
        // The domains of the parameter table, each kind of end.
        BadCase{{"NegativeShare"},
                "imperviousFraction -0.1 0",
                "b.txt: line 1: imperviousFraction -0.1 is outside its "
                "domain [0, 1)"},
        BadCase{{"AllImpervious"},
                "imperviousFraction 0.5 1",
                "b.txt: line 1: imperviousFraction 1 is outside its domain "
                "[0, 1)"},
        BadCase{{"ShareAboveOne"},
                "deepEvaporationFactor 1.0000000000000002",
                "b.txt: line 1: deepEvaporationFactor 1.0000000000000002 is "
                "outside its domain [0, 1]"},
        BadCase{{"ZeroCapacity"},
                "freeWaterCapacity 0 60",
                "b.txt: line 1: freeWaterCapacity 0 is outside its domain "
                "(0, inf)"},
        BadCase{{"NegativeExponent"},
                "tensionCurveExponent -0.5 0.5",
                "b.txt: line 1: tensionCurveExponent -0.5 is outside its "
                "domain [0, inf)"},
        BadCase{{"RecessionAboveOne"},
                "groundwaterRecession 0.9 1.0000000000000002",
                "b.txt: line 1: groundwaterRecession 1.0000000000000002 is "
                "outside its domain [0, 1]"},
        BadCase{{"RecessionBelowZero"},
                "interflowRecession -5e-324",
                "b.txt: line 1: interflowRecession -5e-324 is outside its "
                "domain [0, 1]"},
        BadCase{{"LinesCountedAcrossCarriageReturns"},
                "upperTensionCapacity 10 40\r\n\r\nfoo 1\r\n",
                "b.txt: line 3: unknown parameter \"foo\""}),
    CaseName());

TEST(Bounds, DefaultsLieInTheirDomains) {
  EXPECT_NO_THROW(checkBoundsInDomain(defaultBounds(), "the defaults"));
}

TEST(Bounds, GivenBoundsOutsideADomainAreNamed) {
  Bounds bounds = defaultBounds();
  bounds[11] = {0.5, 1.5};
  try {
    checkBoundsInDomain(bounds, "the bounds");
    ADD_FAILURE() << "no error";
  } catch (const BoundsError& error) {
    EXPECT_STREQ(error.what(),
                 "the bounds: groundwaterOutflowRate 1.5 is outside its "
                 "domain [0, 1]");
  }
}

// --- Reading the file ---

// Sampling reads the error parameters' bounds from the same file, with the
// same refusals; a calibration's reader still knows none of them.
TEST(SamplingBounds, TheErrorParametersShareTheFileAndItsRules) {
  const SamplingBounds read = parseSamplingBounds(
      "sigma 0.01 2\nupperTensionCapacity 10 40\nphi 0.5\n", "b.txt");
  EXPECT_EQ(read.parameters[2].lower, 10);
  EXPECT_EQ(read.parameters[2].upper, 40);
  const auto sigma = static_cast<std::size_t>(ErrorParameter::sigma);
  const auto phi = static_cast<std::size_t>(ErrorParameter::phi);
  const auto sigma1 = static_cast<std::size_t>(ErrorParameter::sigma1);
  EXPECT_EQ(read.errors[sigma].lower, 0.01);
  EXPECT_EQ(read.errors[sigma].upper, 2);
  EXPECT_TRUE(read.errors[phi].fixed());
  EXPECT_EQ(read.errors[sigma1].upper,
            errorParameterTable()[sigma1].defaultBounds.upper);
  const std::vector<std::pair<std::string, std::string>> refused{
      {"sigma 0 1\n", "b.txt: line 1: sigma 0 is outside its domain (0, inf)"},
      {"phi -1 0.5\n", "b.txt: line 1: phi -1 is outside its domain (-1, 1)"},
      {"sigma 1 2\nsigma 1\n", "b.txt: line 2: sigma is already given on line 1"},
      {"sigma 2 1\n", "b.txt: line 1: the lower bound of sigma is above its upper "
                       "bound"},
  };
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    try {
      parseSamplingBounds(text, "b.txt");
      ADD_FAILURE();
    } catch (const BoundsError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  EXPECT_THROW(parseBounds("sigma 0.01 2\n", "b.txt"), BoundsError);
}

TEST(BoundsFile, IsReadFromItsPath) {
  const std::string path = ::testing::TempDir() + "bounds_test_file.txt";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("upperTensionCapacity 10 40\n", file);
  std::fclose(file);
  Bounds expected = documentedDefaults;
  expected[2] = {10, 40};
  expectBounds(readBoundsFile(path), expected);
  std::remove(path.c_str());
}

struct UnreadableCase : NamedCase {
  std::string path;
  std::string message;
};

class UnreadableBoundsFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableBoundsFile, IsRefusedWithTheSystemsReason) {
  try {
    readBoundsFile(GetParam().path);
    ADD_FAILURE() << "no error";
  } catch (const BoundsError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

TEST(BoundsFile, LargerThanTheLimitIsRefusedBeforeItIsAllRead) {
  const std::string path = ::testing::TempDir() + "bounds_test_large.txt";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  const std::string spaces(maxBoundsFileSize + 1, ' ');
  std::fwrite(spaces.data(), 1, spaces.size(), file);
  std::fclose(file);
  try {
    readBoundsFile(path);
    ADD_FAILURE() << "no error";
  } catch (const BoundsError& error) {
    EXPECT_EQ(error.what(), path + ": cannot read: larger than 1048576 bytes");
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableBoundsFile,
    ::testing::Values(
        UnreadableCase{{"Missing"},
                       "no-such-folder/bounds.txt",
                       "no-such-folder/bounds.txt: cannot open: No such file "
                       "or directory"},
        // A folder opens, then fails to read: not an empty file.
        UnreadableCase{{"Folder"},
                       ::testing::TempDir(),
                       ::testing::TempDir() + ": cannot open: Is a directory"}),
    CaseName());

TEST(Bounds, FormattedBoundsReadBackToTheSameDoubles) {
  Bounds bounds = documentedDefaults;
  bounds[0] = {0.1 + 0.2, 1.0 / 3};  // need 17 digits
  bounds[5] = {5e-324, 1e-300};
  bounds[8] = {12.5, 12.5};  // written as one value
  const std::string text = formatBounds(bounds);
  EXPECT_NE(text.find("freeWaterCapacity 12.5\n"), std::string::npos) << text;
  expectBounds(parseBounds(text, "b.txt"), bounds);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
