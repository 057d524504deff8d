#pragma once
// What both subcommands read from a catchment's folder: the forcing with
// its observations, and the catchment.

#include <string>

#include "app/forcing_file.h"
#include "app/problems.h"
#include "fit/calibration.h"
#include "fit/catchment_folder.h"
#include "fit/program/commands.h"

namespace tamru {
namespace fit {

constexpr const char* programName = "tamru-fit";

struct FitInputs {
  Forcing forcing;
  Catchment catchment;
  Record record() const {
    return {forcing.P.data(), forcing.E0.data(), forcing.observed.data(),
            forcing.steps()};
  }
};

// The folder's files, with the options' choices.
FolderFiles inputFiles(const InputOptions& options);

// Reads the forcing file with tamru's reader (problems reported as tamru
// reports them, warnings printed) and the catchment. Throws CatchmentError.
FitInputs readFitInputs(const FolderFiles& files, Problems& problems);

// The period chosen by options; throws PeriodError.
Period periodOf(const PeriodOptions& options, std::size_t steps);

// Prints "tamru-fit: <message>" on standard error and returns exitUsage.
int usageError(const std::string& message);

}  // namespace fit
}  // namespace tamru
