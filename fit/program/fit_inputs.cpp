#include "fit/program/fit_inputs.h"

#include <cstdio>

#include "fit/periods.h"

namespace tamru {
namespace fit {

FolderFiles inputFiles(const InputOptions& options) {
  return folderFiles(options.folder,
                     {"", options.parameters, options.catchment,
                      options.bounds});
}

FitInputs readFitInputs(const FolderFiles& files, Problems& problems) {
  FitInputs inputs;
  inputs.catchment = catchmentAt(files.catchment);
  inputs.forcing = readForcingFile(files.forcing, problems);
  for (const std::string& warning : inputs.forcing.warnings) {
    std::fprintf(stderr, "%s: warning: %s\n", programName, warning.c_str());
  }
  return inputs;
}

Period periodOf(const PeriodOptions& options, std::size_t steps) {
  return choosePeriod(steps, options.warmup, options.first, options.last);
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  return exitUsage;
}

}  // namespace fit
}  // namespace tamru
