// The folder convention and the check that outputs keep off the inputs.

#include "core/jobs/catchment_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/jobs/output_files.h"
#include "tests/support/temporary_folder.h"

namespace tamru {
namespace fit {
namespace {

namespace fs = std::filesystem;

// Each test gets a new temporary folder. dir_ is a reference to its path, so folder_ has to be
// declared first, which makes it built before dir_ is bound.
class Folder : public ::testing::Test {
 protected:
  // The full name of a file in the temporary folder.
  std::string at(const char* name) const { return (dir_ / name).string(); }

  test_support::TemporaryFolder folder_;
  const fs::path& dir_ = folder_.path();
};

TEST_F(Folder, WithoutOptionalFilesUsesTheDefaults) {
  // With nothing chosen, the forcing and parameter files get their default names even if no such
  // file exists; the catchment and bounds stay empty when their files are absent.
  const FolderFiles files = folderFiles(dir_.string(), {});
  EXPECT_EQ(files.forcing, at("data.txt"));
  EXPECT_EQ(files.parameters, at("var.txt"));
  EXPECT_EQ(files.catchment, "");
  EXPECT_EQ(files.bounds, "");
  // An empty name gives the built-in catchment and the default bounds.
  EXPECT_EQ(catchmentAt(files.catchment).area, builtInCatchment().area);
  EXPECT_EQ(boundsAt(files.bounds)[2].upper, defaultBounds()[2].upper);
}

TEST_F(Folder, OptionalFilesCountWhenThereEvenAsDanglingLinks) {
  // A bounds file in the folder is used, so parameter 2's upper bound becomes 40.
  std::ofstream(dir_ / "bounds.txt") << "upperTensionCapacity 10 40\n";
  // A link to a file that is gone still counts as there, and reading through it throws.
  fs::create_symlink("gone.txt", dir_ / "catchment.txt");
  const FolderFiles files = folderFiles(dir_.string(), {});
  EXPECT_EQ(files.bounds, at("bounds.txt"));
  EXPECT_EQ(boundsAt(files.bounds)[2].upper, 40);
  EXPECT_EQ(files.catchment, at("catchment.txt"));
  EXPECT_THROW(catchmentAt(files.catchment), std::runtime_error);
}

TEST_F(Folder, ChosenFilesTakeThePlaceOfTheFolders) {
  std::ofstream(dir_ / "bounds.txt") << "upperTensionCapacity 10 40\n";
  // Chosen names come in the order forcing, parameters, catchment, bounds, and they win even over
  // the bounds.txt that the folder holds.
  const FolderFiles files =
      folderFiles(dir_.string(), {"f.txt", "p.txt", "c.txt", "b.txt"});
  EXPECT_EQ(files.forcing, "f.txt");
  EXPECT_EQ(files.parameters, "p.txt");
  EXPECT_EQ(files.catchment, "c.txt");
  EXPECT_EQ(files.bounds, "b.txt");
}

TEST(FolderName, WorkingDirectoryGivesBareNames) {
  // An empty folder leaves the name bare; any other folder is joined with a slash.
  EXPECT_EQ(inFolder("", "data.txt"), "data.txt");
  EXPECT_EQ(inFolder("a/b", "data.txt"), "a/b/data.txt");
}

// An input or output with an empty name is unused and takes no part in the check.
TEST_F(Folder, OutputsClashWithInputsAndEachOtherButNotOnADevice) {
  std::ofstream(dir_ / "data.txt") << "1\n";
  const std::vector<NamedFile> inputs = {{"the forcing file", at("data.txt")},
                                         {"the bounds file", ""}};
  // Three different files give no clash, though c.txt does not exist yet.
  EXPECT_EQ(outputClash(inputs, {{"--output", at("out.txt")},
                                 {"--trace", ""},
                                 {"--checkpoint", at("c.txt")}}),
            std::nullopt);
  // Two spellings of one file clash, and the message keeps each spelling as it was given.
  EXPECT_EQ(outputClash(inputs, {{"--output", at("out.txt")},
                                 {"--trace", at("./out.txt")}}),
            "--trace " + at("./out.txt") + " is the same file as --output " +
                at("out.txt") + ": it would be overwritten");
  // Once x/.. is taken away, the name is the forcing file, even though x does not exist.
  EXPECT_EQ(outputClash(inputs, {{"--output", at("x/../data.txt")}}),
            "--output " + at("x/../data.txt") +
                " is the same file as the forcing file " + at("data.txt") +
                ": it would be overwritten");
  // A device such as /dev/null may take more than one output.
  EXPECT_EQ(outputClash(inputs, {{"--output", "/dev/null"},
                                 {"--trace", "/dev/null"}}),
            std::nullopt);
}

// Found before any work: a folder in a file's place, a folder that is not
// there, also behind a link; a device and a new file in a folder are fine.
TEST_F(Folder, OutputsThatCannotBeWrittenAreNamed) {
  // A folder where a file belongs, and a link that points into a folder that does not exist.
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("nowhere/x.txt", dir_ / "link.txt");
  const struct {
    std::string path;
    std::optional<std::string> message;
  } cases[] = {
      {at("new.txt"), std::nullopt},
      {"/dev/null", std::nullopt},
      {at("sub"), "--output " + at("sub") + " is a folder: give a file"},
      {at("nowhere/c.txt"), "--output " + at("nowhere/c.txt") +
                                ": the folder " + at("nowhere") +
                                " does not exist"},
      {at("link.txt"), "--output " + at("link.txt") + ": the folder " +
                           at("nowhere") + " does not exist"},
  };
  // The empty --trace is never reported, so each message concerns --output alone.
  for (const auto& c : cases) {
    EXPECT_EQ(unwritableOutput({{"--trace", ""}, {"--output", c.path}}),
              c.message)
        << c.path;
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
