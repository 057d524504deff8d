/*
 * Tests for ResultWriter, which writes one number per line to a C file and reports through finish
 * whether every write succeeded; each test reads the file back with contents and compares text.
 */
#include "result_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tamru {
namespace {

// Reads the whole file from its start, in 4096-byte blocks, until fread returns 0 at end of file.
std::string contents(std::FILE* file) {
  // The writer leaves the position at the end, so without rewinding nothing would be read.
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    text.append(block, got);
  }
  return text;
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
    // The expected text uses printf's %g, so the writer's output must match it line for line.
    std::snprintf(line, sizeof line, "%g\n", i + 0.5);
    expected += line;
  }
  EXPECT_TRUE(writer.finish());
  EXPECT_EQ(contents(file), expected);
  std::fclose(file);
}

TEST(ResultWriter, AFailedWriteIsReported) {
  // On Linux /dev/full opens but fails every write for lack of space, so finish must return false.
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
