#include "formats/plugin_library.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/netcdf_plugin.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// A plugin that cannot be used is refused with its file and what needed
// it named, never followed into a null table.
struct UnusablePluginCase : NamedCase {
  const char* file;
  const char* entry;
  const char* saying;
};

class UnusablePlugin : public ::testing::TestWithParam<UnusablePluginCase> {};

TEST_P(UnusablePlugin, IsRefusedByName) {
  const UnusablePluginCase& c = GetParam();
  try {
    pluginTable(c.file, c.entry, "the test");
    FAIL() << "no PluginMissing";
  } catch (const PluginMissing& missing) {
    const std::string text = missing.what();
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    EXPECT_NE(text.find(c.saying), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, UnusablePlugin,
    ::testing::Values(
        UnusablePluginCase{{"Missing"}, "libtamru_no_such_plugin.so",
                           netcdf::pluginEntry,
                           "the test needs the plugin"},
        UnusablePluginCase{{"WithoutTheEntry"}, netcdf::pluginFile,
                           "tamruNoSuchEntry", "has no tamruNoSuchEntry"}),
    CaseName());

}  // namespace
}  // namespace tamru
