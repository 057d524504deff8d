#pragma once
// The parts that need a large outside library, reading and writing NetCDF
// and the pagmo2 searches, are plugins: shared objects loaded on their
// first use. Linked to a program, those libraries and the dozens they pull
// in would be loaded, relocated and initialised at every start, by
// commands that use none of them.
//
// A plugin is found as the dynamic loader finds any library, through the
// search path of the program that asks for it: its RUNPATH names the
// build's plugin folder, or lib/tamru under an installed program's prefix.

#include <stdexcept>
#include <string>

namespace tamru {

class PluginMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the entry function `entry` of the plugin `file` returns, the table
// of the plugin's functions. The plugin is loaded on the first call and
// stays for the program's life. Throws PluginMissing naming the file, what
// it is needed for and the loader's reason when it cannot be loaded.
const void* pluginTable(const char* file, const char* entry,
                        const std::string& neededFor);

}  // namespace tamru
