#include "fit/program/fit_inputs.h"

#include <cstdio>
#include <filesystem>

#include "fit/catchment_file.h"
#include "fit/periods.h"
#include "fit/program/forcing_options.h"
#include "fit/time_periods.h"

namespace tamru {
namespace fit {

std::string inFolder(const std::string& folder, const char* name) {
  return folder.empty() ? name
                        : (std::filesystem::path(folder) / name).string();
}

FitInputs readFitInputs(const InputOptions& options, Problems& problems) {
  FitInputs inputs;
  const std::string catchmentPath =
      options.catchment.empty() ? inFolder(options.folder, "catchment.txt")
                                : options.catchment;
  if (!options.catchment.empty() || std::filesystem::exists(catchmentPath)) {
    inputs.catchment = readCatchmentFile(catchmentPath);
    inputs.catchmentPath = catchmentPath;
  }
  inputs.forcingPath = forcingPathOf(options);
  inputs.forcing = readChosenForcing(options, problems);
  return inputs;
}

Period periodOf(const PeriodOptions& options, const Forcing& forcing) {
  return periodFromText(options.warmup, options.range, forcing.steps(),
                        forcing.start, {"--warmup", "--period"});
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  return exitUsage;
}

}  // namespace fit
}  // namespace tamru
