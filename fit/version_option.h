#pragma once
// tamru-fit --version, and the version at the foot of every help page, so
// that a result can be cited with the build that made it.

#include <CLI/CLI.hpp>

namespace tamru {
namespace fit {

// "tamru-fit 0.2.0+g1a2b3c4": the program's name and the library's version.
std::string versionLine();

// Adds --version to app and the version line to the help of app and of
// each subcommand added so far.
void addVersion(CLI::App& app);

}  // namespace fit
}  // namespace tamru
