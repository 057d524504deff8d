/*
 * Tests how readForcingFile holds a whole forcing in memory under a byte limit. A complete file is
 * read whatever the limit. A short file is padded to its stated step count only when those steps
 * fit. Each case lists the exact problem lines, and the test puts the file's path in front of each
 * one.
 */
#include "formats/forcing_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/case_table.h"
#include "tests/support/temporary_folder.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

struct HoldCase : NamedCase {
  const char* text;
  std::uint64_t memoryLimit;
  std::size_t steps;
  std::vector<std::string> problems;
};

class WholeForcingInMemory : public ::testing::TestWithParam<HoldCase> {};

// A short file pads its missing steps with the last values read, as tamru
// runs it, unless those steps could never be held: then nothing is read.
TEST_P(WholeForcingInMemory, IsPaddedOnlyWhenItFits) {
  test_support::TemporaryFolder folder;
  const std::string path = folder.path() / "data.txt";
  // The file starts with its step count, followed by three values a step.
  std::ofstream(path) << GetParam().text;
  // A null stream keeps the lines without printing them, so they can be compared here.
  Problems problems("test", nullptr);
  const Forcing forcing =
      readForcingFile(path, problems, GetParam().memoryLimit);
  EXPECT_EQ(forcing.steps(), GetParam().steps);
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().problems) {
    // Problems keeps each line as "file: what", so every expected line gains the path.
    expected.push_back(path + ": " + line);
  }
  EXPECT_EQ(problems.lines(), expected);
}

// In "value 5 of 13", the step count is value 1 and each step holds three values. That gives 1 + 4
// × 3 = 13, with step 2 starting at value 5. 4 × 24 bytes is four steps of three doubles. The
// largest count needs 2147483647 × 24 bytes, shown as 48.0 GiB against a limit of 24.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeForcingInMemory,
    ::testing::Values(
        HoldCase{{"WholeFileBeyondTheLimitIsRead"},
                 "2\n1 2 3\n4 5 6\n", 1, 2, {}},
        HoldCase{{"PaddingWithinTheLimit"},
                 "4\n1 2 3\n", 4 * 24, 4,
                 {"value 5 of 13 (precipitation of step 2) could not be read: "
                  "end of file; steps 2 to 4 use the last precipitation and "
                  "evaporation read"}},
        HoldCase{{"PaddingOneByteBeyondTheLimit"},
                 "4\n1 2 3\n", 4 * 24 - 1, 0,
                 {"value 5 of 13 (precipitation of step 2) could not be read: "
                  "end of file; steps 2 to 4 use the last precipitation and "
                  "evaporation read",
                  "the step count 4 asks for 0.0 GiB of forcing in memory, "
                  "more than the 0.0 GiB there are, and the file ends in step "
                  "2; no step is run"}},
        HoldCase{{"LargestCountOnATinyFile"},
                 "2147483647\n1 2 3\n", 24 * GiB, 0,
                 {"value 5 of 6442450942 (precipitation of step 2) could not "
                  "be read: end of file; steps 2 to 2147483647 use the last "
                  "precipitation and evaporation read",
                  "the step count 2147483647 asks for 48.0 GiB of forcing in "
                  "memory, more than the 24.0 GiB there are, and the file "
                  "ends in step 2; no step is run"}}),
    CaseName());

}  // namespace
}  // namespace tamru
