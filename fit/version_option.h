#pragma once
// tamru-fit --version, and the version at the foot of every help page, so
// that a result can be cited with the build that made it.

#include <CLI/CLI.hpp>
#include <string>

namespace tamru {
namespace fit {

// "tamru-fit 0.2.0+g1a2b3c4": the program's name and the library's version.
std::string versionLine();

// Names the program tamru-fit in app's usage lines (not the path it was
// started by), and adds --version and the version line at the foot of the
// help of app and of each subcommand added so far.
void identifyProgram(CLI::App& app);

}  // namespace fit
}  // namespace tamru
