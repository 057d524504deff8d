#pragma once
// Which forcing a command reads.

#include <CLI/CLI.hpp>
#include <string>

#include "formats/forcing_file.h"
#include "formats/problems.h"
#include "fit/commands.h"

namespace tamru {
namespace fit {

// --forcing, --start, --columns, and the potential evaporation's --pet,
// --latitude, --longitude and --utc-offset.
void addForcingOptions(CLI::App& command, InputOptions& input);

// The forcing file at path: data.txt, CSV or NetCDF, with its evaporation
// computed from T when --pet asks. Problems of the file go to problems
// (tamru's reader goes on, a dated file gives no step); a --start,
// --columns or evaporation request that cannot be served throws
// ForcingFormatError.
Forcing readChosenForcing(const std::string& path,
                          const InputOptions& options, Problems& problems);

}  // namespace fit
}  // namespace tamru
