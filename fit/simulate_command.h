#pragma once
// The options of tamru-fit simulate beyond the inputs.

#include <CLI/CLI.hpp>

#include "fit/commands.h"

namespace tamru {
namespace fit {

void addSimulateOptions(CLI::App& command, SimulateOptions& options);

}  // namespace fit
}  // namespace tamru
