#pragma once
// What both subcommands read from a catchment's folder: the forcing with
// its observations, the catchment, and the parameters.

#include <string>

#include "fit/calibration.h"
#include "fit/program/commands.h"
#include "app/forcing_file.h"
#include "app/problems.h"

namespace tamru {
namespace fit {

constexpr const char* programName = "tamru-fit";

// The path of a file in the folder ("data.txt" itself for the working
// directory, so that messages read as tamru's).
std::string inFolder(const std::string& folder, const char* name);

struct FitInputs {
  Forcing forcing;
  Catchment catchment;
  std::string forcingPath;
  std::string catchmentPath;  // empty: the built-in catchment
  Record record() const {
    return {forcing.P.data(), forcing.E0.data(), forcing.observed.data(),
            forcing.steps()};
  }
};

// Reads the forcing the options choose (data.txt with tamru's reader and
// rules, problems reported as tamru reports them; or a dated file) and the
// catchment. Throws CatchmentError, and ForcingFormatError for unreadable
// forcing options.
FitInputs readFitInputs(const InputOptions& options, Problems& problems);

// The period chosen by options on the forcing; throws PeriodError.
Period periodOf(const PeriodOptions& options, const Forcing& forcing);

// Prints "tamru-fit: <message>" on standard error and returns exitUsage.
int usageError(const std::string& message);

}  // namespace fit
}  // namespace tamru
