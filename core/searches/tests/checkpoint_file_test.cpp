// The checkpoint on disk: its lock, refused to a second search while the
// first holds it and released when the holder ends however it ends; its
// files written and read back whole; and a search resumed from them
// continuing bit for bit.

#include "core/searches/checkpoint_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/searches/tests/search_test_support.h"
#include "tests/support/case_table.h"
#include "tests/support/temporary_folder.h"

namespace tamru {
namespace fit {
namespace {

namespace fs = std::filesystem;
using search_test::FunctionProblem;
using search_test::expectSameResult;
using search_test::shiftedSphere;
using case_table::CaseName;

// The message of the lock refused on checkpoint, or "" when it is taken.
std::string lockRefusal(const std::string& checkpoint) {
  try {
    CheckpointLock lock(checkpoint);
  } catch (const CheckpointLockError& error) {
    return error.what();
  }
  return "";
}

// A process that takes the lock and then ends: by returning from main as
// a program does (the lock file removed), or at once as a crash would (the
// lock file left behind). Returns once it has ended.
void lockInAnotherProcessAndEnd(const std::string& checkpoint, bool crash) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* lock = new CheckpointLock(checkpoint);
    if (!crash) delete lock;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
}

TEST(CheckpointLock, ASecondSearchIsRefusedNamingTheHolder) {
  test_support::TemporaryFolder folder;
  const std::string checkpoint = folder.path() / "c.txt";
  {
    CheckpointLock held(checkpoint);
    EXPECT_EQ(lockRefusal(checkpoint),
              checkpoint + ": another search is writing this checkpoint: "
                           "process " + std::to_string(getpid()) +
                  " holds its lock " + checkpoint + ".lock");
  }
  EXPECT_FALSE(fs::exists(checkpoint + ".lock"));
  EXPECT_EQ(lockRefusal(checkpoint), "");
}

// The holder is another process, which the message names; the system lets
// go of the lock when it ends, even without removing the lock file.
TEST(CheckpointLock, IsHeldByAnotherProcessUntilItEnds) {
  test_support::TemporaryFolder folder;
  const std::string checkpoint = folder.path() / "c.txt";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CheckpointLock lock(checkpoint);
    ::write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(lockRefusal(checkpoint),
            checkpoint + ": another search is writing this checkpoint: "
                         "process " + std::to_string(child) +
                " holds its lock " + checkpoint + ".lock");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(fs::exists(checkpoint + ".lock"));
  EXPECT_EQ(lockRefusal(checkpoint), "");
}

TEST(CheckpointLock, IsFreeAfterItsHolderEndsEitherWay) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crashed" : "ended");
    test_support::TemporaryFolder folder;
    const std::string checkpoint = folder.path() / "c.txt";
    lockInAnotherProcessAndEnd(checkpoint, crash);
    EXPECT_EQ(fs::exists(checkpoint + ".lock"), crash);
    EXPECT_EQ(lockRefusal(checkpoint), "");
  }
}

TEST(CheckpointLock, InAMissingFolderIsRefusedBeforeAnySearch) {
  test_support::TemporaryFolder folder;
  const std::string checkpoint = folder.path() / "none" / "c.txt";
  EXPECT_EQ(lockRefusal(checkpoint),
            checkpoint + ".lock: cannot make the checkpoint's lock: No such "
                         "file or directory");
}

// --- The files ---

SearchSettings fileSettings() {
  SearchSettings settings;
  settings.method = Method::dds;
  settings.budget = 600;
  settings.ddsLoop = 50;
  settings.seed = 7;
  settings.inputs = "the file test's inputs";
  return settings;
}

FunctionProblem fileProblem() {
  return FunctionProblem({-5, -5}, {5, 5}, shiftedSphere({1, -2}));
}

// A search that keeps its checkpoint in a CheckpointFile, asked to stop
// after `loops` loops (none: runs to its end).
SearchResult searchWithFile(CheckpointFile& file, std::size_t loops,
                            const Checkpoint* resume = nullptr) {
  FunctionProblem problem = fileProblem();
  std::size_t offered = 0;
  Observer observer;
  observer.checkpoint = [&](const CheckpointUpdate& update) {
    ++offered;
    EXPECT_EQ(file.update(update), std::nullopt);
  };
  observer.stopRequested = [&] { return loops > 0 && offered >= loops; };
  const SearchResult result = search(problem, fileSettings(), observer, resume);
  EXPECT_EQ(file.flush(), std::nullopt);
  return result;
}

// Interrupted, the files hold the last loop (the updates within the second
// kept in memory, then flushed); resumed from them, the search ends where
// an uninterrupted one does.
TEST(CheckpointFile, ResumesFromItsFilesToTheUninterruptedResult) {
  test_support::TemporaryFolder folder;
  const std::string path = folder.path() / "c.txt";
  FunctionProblem problem = fileProblem();
  const SearchResult whole = search(problem, fileSettings());
  Checkpoint resumeFrom;
  {
    CheckpointFile file(path);
    EXPECT_EQ(searchWithFile(file, 4).reason, StopReason::interrupted);
    resumeFrom = file.read(fileSettings(), 2);
  }
  CheckpointFile file(path);
  expectSameResult(whole, searchWithFile(file, 0, &resumeFrom));
}

struct ReadCase {
  const char* name;
  // Prepares the files beside path.
  std::function<void(const std::string& path)> prepare;
  // The refusal, with PATH for the checkpoint's path; "" for none.
  std::string refusal;
};

std::string withPath(std::string text, const std::string& path) {
  const std::size_t at = text.find("PATH");
  return at == std::string::npos ? text : text.replace(at, 4, path);
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class CheckpointRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CheckpointRead, RefusesWhatIsNotACheckpointOfThisSearch) {
  test_support::TemporaryFolder folder;
  const std::string path = folder.path() / "c.txt";
  GetParam().prepare(path);
  CheckpointFile file(path);
  std::string refusal;
  try {
    file.read(fileSettings(), 2);
  } catch (const CheckpointReadError& error) {
    refusal = error.what();
  }
  EXPECT_EQ(refusal, withPath(GetParam().refusal, path));
}

// The journal's limit for 600 evaluations of 2 dimensions: 600 rows of
// "row" and three numbers of 25 characters at most, and a line break.
constexpr std::uint64_t journalLimit = 600 * (4 + 25 * 3 + 1);

INSTANTIATE_TEST_SUITE_P(
    Table, CheckpointRead,
    ::testing::Values(
        ReadCase{"NoState", [](const std::string&) {},
                 "PATH: cannot resume: No such file or directory"},
        ReadCase{"StateWithoutAJournal",
                 [](const std::string& path) { writeText(path, "state\n"); },
                 ""},
        ReadCase{"StateBeyondItsLimit",
                 [](const std::string& path) {
                   writeText(path, "");
                   fs::resize_file(path, maxCheckpointStateBytes + 1);
                 },
                 "PATH: cannot resume: larger than 67108864 bytes"},
        ReadCase{"JournalBeyondItsLimit",
                 [](const std::string& path) {
                   writeText(path, "state\n");
                   writeText(path + ".journal", "");
                   fs::resize_file(path + ".journal", journalLimit + 1);
                 },
                 "PATH.journal: cannot resume: larger than " +
                     std::to_string(journalLimit) + " bytes"},
        ReadCase{"StateIsAFolder",
                 [](const std::string& path) { fs::create_directory(path); },
                 "PATH: cannot resume: Is a directory"}),
    CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
