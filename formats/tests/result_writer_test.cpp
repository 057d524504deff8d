#include "formats/result_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tamru {
namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    text.append(block, got);
  }
  return text;
}

// The lines of a text, each with its line end ('\n') when it has one.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    result.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return result;
}

std::string quoted(std::string_view line) {
  const bool ended = !line.empty() && line.back() == '\n';
  return "\"" + std::string(line.substr(0, line.size() - (ended ? 1 : 0))) +
         "\"" + (ended ? "" : " (no line end)");
}

// Compares two texts line by line and names only the first differing line,
// with both texts, and the line counts: gtest's diff of two texts of
// megabytes takes minutes.
::testing::AssertionResult sameLines(const std::string& written,
                                     const std::string& expected) {
  const std::vector<std::string_view> got = lines(written);
  const std::vector<std::string_view> want = lines(expected);
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) {
    ++i;
  }
  if (i == got.size() && i == want.size()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << got.size() << " lines written, " << want.size()
         << " expected; first difference at line " << i + 1 << ":\n  written:  "
         << (i < got.size() ? quoted(got[i]) : "(no such line)")
         << "\n  expected: "
         << (i < want.size() ? quoted(want[i]) : "(no such line)");
}

TEST(ResultWriter, OneNumberALineTheLastOneEndedToo) {
  std::FILE* file = std::tmpfile();
  ResultWriter writer(file);
  writer.writeLine(1.5);
  writer.writeLine(2.5e7);
  EXPECT_TRUE(writer.finish());
  EXPECT_EQ(contents(file), "1.5\n2.5e+007\n");
  std::fclose(file);
}

// More lines than one buffer holds: every line arrives, in order.
TEST(ResultWriter, LinesBeyondOneBufferArriveInOrder) {
  std::FILE* file = std::tmpfile();
  ResultWriter writer(file);
  std::string expected;
  for (int i = 0; i < 300000; ++i) {
    writer.writeLine(i + 0.5);
    char line[32];
    std::snprintf(line, sizeof line, "%g\n", i + 0.5);
    expected += line;
  }
  EXPECT_TRUE(writer.finish());
  EXPECT_TRUE(sameLines(contents(file), expected));
  std::fclose(file);
}

TEST(ResultWriter, AFailedWriteIsReported) {
  std::FILE* file = std::fopen("/dev/full", "w");
  ASSERT_NE(file, nullptr);
  ResultWriter writer(file);
  writer.writeLine(1);
  EXPECT_FALSE(writer.finish());
  std::fclose(file);
}

TEST(ResultWriter, WithoutAFileTheLinesAreDropped) {
  ResultWriter writer(nullptr);
  writer.writeLine(1);
  EXPECT_TRUE(writer.finish());
}

}  // namespace
}  // namespace tamru
