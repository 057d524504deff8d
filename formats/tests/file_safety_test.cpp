// Writing whole files in place of others, and telling two names of one file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/atomic_file.h"
#include "formats/same_file.h"
#include "tests/support/temporary_folder.h"

namespace tamru {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder, with helpers to write files, read them back and count
// the folder's entries.
class FileSafety : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write(const char* name, const std::string& text) const {
    // Binary mode, so that the bytes compared are exactly the bytes written.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every name in the folder, to see that no temporary file is left.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(
        fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  test_support::TemporaryFolder folder_;
  // A reference into folder_; it is valid because folder_ is declared, and so built, first.
  const fs::path& dir_ = folder_.path();
};

TEST_F(FileSafety, NewFileGetsTheUsualMode) {
  // A umask of 022 fixes the expected mode at rw-r--r-- whatever the runner's own mask; the old
  // mask is put back right after the write.
  const mode_t mask = umask(022);
  ASSERT_TRUE(writeFileAtomically(path("new.txt"), "1\n"));
  umask(mask);
  EXPECT_EQ(read("new.txt"), "1\n");
  EXPECT_EQ(fs::status(path("new.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write |
                fs::perms::group_read | fs::perms::others_read);
  // Only new.txt remains, so the temporary used for the write is not left in the folder.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileSafety, ExistingFileKeepsItsMode) {
  write("old.txt", "old\n");
  fs::permissions(path("old.txt"), fs::perms::owner_read |
                                       fs::perms::owner_write);
  ASSERT_TRUE(writeFileAtomically(path("old.txt"), "new\n"));
  EXPECT_EQ(read("old.txt"), "new\n");
  // The replaced file keeps its owner-only permissions instead of taking the umask default.
  EXPECT_EQ(fs::status(path("old.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileSafety, LinksAreFollowedAndStayLinks) {
  write("target.txt", "old\n");
  fs::create_symlink("target.txt", path("link"));
  fs::create_symlink("link", path("link-to-link"));
  fs::create_symlink("created.txt", path("dangling"));
  ASSERT_TRUE(writeFileAtomically(path("link-to-link"), "new\n"));
  // Writing through the dangling link creates its target, created.txt.
  ASSERT_TRUE(writeFileAtomically(path("dangling"), "made\n"));
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_TRUE(fs::is_symlink(path("link-to-link")));
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(read("target.txt"), "new\n");
  EXPECT_EQ(read("created.txt"), "made\n");
  // Five entries: target.txt, three links and created.txt. No link was turned into a regular file
  // and no temporary was left.
  EXPECT_EQ(entries(), 5u);
}

TEST_F(FileSafety, DevicesAreWrittenThrough) {
  // Character devices are written directly, not replaced. /dev/full fails with ENOSPC, and errno
  // still holds that cause afterwards.
  EXPECT_TRUE(writeFileAtomically("/dev/null", "nothing\n"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(writeFileAtomically("/dev/full", "nothing\n"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FileSafety, FailuresLeaveNothingBehind) {
  fs::create_directory(path("folder"));
  // A folder as the target fails with EISDIR and a missing parent folder fails with ENOENT;
  // afterwards the folder is the only entry.
  EXPECT_FALSE(writeFileAtomically(path("folder"), "x"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(writeFileAtomically(path("no-folder/x.txt"), "x"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(entries(), 1u);
}

struct SameFileCase {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};

// Combines the folder fixture with a parameter, so that every case builds the same files.
class SameFile : public FileSafety,
                 public ::testing::WithParamInterface<SameFileCase> {};

// In a folder holding data.txt, var.txt, a link and a hard link to
// data.txt, a dangling link to out.txt and a folder sub.
TEST_P(SameFile, TellsTwoNamesOfOneFile) {
  write("data.txt", "1");
  write("var.txt", "1");
  fs::create_symlink("data.txt", path("link"));
  fs::create_hard_link(path("data.txt"), path("hard"));
  fs::create_symlink("out.txt", path("dangling"));
  fs::create_directory(path("sub"));
  const SameFileCase& c = GetParam();
  EXPECT_EQ(sameFile(path(c.a), path(c.b)), c.same);
  // Checked in both orders, since the answer must not depend on the order of the arguments.
  EXPECT_EQ(sameFile(path(c.b), path(c.a)), c.same);
}

// NeitherThereSamePlace compares two paths that do not exist, which only the place comparison can
// match. DanglingLinkAndItsTarget needs the link to be followed even though no file is at its end.
INSTANTIATE_TEST_SUITE_P(
    Table, SameFile,
    ::testing::Values(
        SameFileCase{"SamePath", "data.txt", "data.txt", true},
        SameFileCase{"OtherFile", "data.txt", "var.txt", false},
        SameFileCase{"Link", "link", "data.txt", true},
        SameFileCase{"HardLink", "hard", "data.txt", true},
        SameFileCase{"DotsInThePath", "sub/../data.txt", "./data.txt", true},
        SameFileCase{"NeitherThereSamePlace", "sub/../out.txt", "out.txt",
                     true},
        SameFileCase{"DanglingLinkAndItsTarget", "dangling", "out.txt", true},
        SameFileCase{"DanglingLinkAndAnotherFile", "dangling", "other.txt",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamru
