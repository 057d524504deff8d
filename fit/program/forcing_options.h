#pragma once
// Which forcing a command reads, and how its dates show in reports.

#include <CLI/CLI.hpp>
#include <string>

#include "app/forcing_file.h"
#include "app/problems.h"
#include "fit/program/commands.h"
#include "fit/scores.h"

namespace tamru {
namespace fit {

// --forcing, --start and --columns.
void addForcingOptions(CLI::App& command, InputOptions& input);

// The forcing file at path: data.txt, CSV or NetCDF. Problems of the
// file go to problems (tamru's reader goes on, a dated file gives no step);
// a --start or --columns that cannot be read throws ForcingFormatError.
Forcing readChosenForcing(const std::string& path,
                          const InputOptions& options, Problems& problems);

// "; 2022-01-01T00:00 to 2022-12-31T23:00" beside a period's steps, or
// nothing when the forcing has no dates.
std::string periodTimesNote(const Period& period, const Forcing& forcing);

}  // namespace fit
}  // namespace tamru
