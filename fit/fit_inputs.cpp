#include "fit/fit_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/atomic_file.h"

#include "formats/dated_forcing.h"
#include "formats/netcdf_bytes.h"
#include "formats/parameter_file.h"
#include "core/scores/periods.h"
#include "fit/forcing_options.h"
#include "core/scores/time_periods.h"
#include "core/scores/unit_hydrograph_volume.h"
#include "core/jobs/calibration_job.h"
#include "core/jobs/request_checks.h"
#include "core/tables/parameter_table.h"

namespace tamru {
namespace fit {

FolderFiles inputFiles(const InputOptions& options) {
  return folderFiles(options.folder,
                     {options.forcing, options.parameters, options.catchment,
                      options.bounds});
}

std::vector<NamedFile> boxInputFiles(const FolderFiles& files) {
  return {{"the forcing file", files.forcing},
          {"the catchment file", files.catchment},
          {"the bounds file", files.bounds}};
}

FitInputs readFitInputs(const FolderFiles& files, const InputOptions& options,
                        Problems& problems) {
  FitInputs inputs;
  inputs.catchment = catchmentAt(files.catchment);
  if (!files.catchment.empty()) {
    if (const auto warning =
            unitHydrographVolumeWarning(inputs.catchment, files.catchment)) {
      std::fprintf(stderr, "%s: warning: %s\n", programName, warning->c_str());
    }
  }
  inputs.forcing = readChosenForcing(files.forcing, options, problems);
  for (const std::string& warning : inputs.forcing.warnings) {
    std::fprintf(stderr, "%s: warning: %s\n", programName, warning.c_str());
  }
  if (options.snow && inputs.forcing.steps() != 0) {
    try {
      inputs.snow = snowAirOf(inputs.forcing, files.forcing);
    } catch (const RequestError& error) {
      throw ForcingFormatError("", error.what());
    }
  }
  return inputs;
}

std::optional<int> readBoxInputs(const FolderFiles& files,
                                 const InputOptions& options,
                                 Problems& problems, const char* done,
                                 Bounds& bounds, FitInputs& inputs) {
  bounds = boundsAt(files.bounds);
  return readForcingInputs(files, options, problems, done, inputs);
}

std::optional<int> readForcingInputs(const FolderFiles& files,
                                     const InputOptions& options,
                                     Problems& problems, const char* done,
                                     FitInputs& inputs) {
  inputs = readFitInputs(files, options, problems);
  if (!problems.found()) return std::nullopt;
  std::fprintf(stderr, "%s: the forcing file has problems; nothing is %s\n",
               programName, done);
  return exitInputProblem;
}

Period periodOf(const PeriodOptions& options, const Forcing& forcing) {
  return periodFromText(options.warmup, options.range, forcing.steps(),
                        forcing.start, forcing.zoning);
}

bool readFitParameters(const std::string& path, Parameters& parameters,
                       Problems& problems) {
  return readFitParameters(path, parameters, nullptr, problems);
}

bool readFitParameters(const std::string& path, Parameters& parameters,
                       SnowParameters* snow, Problems& problems) {
  Problems fileProblems(programName, nullptr);
  const std::vector<double> values = readParameterFile(
      path, parametersOfRun(snow != nullptr), fileProblems);
  std::copy_n(values.begin(), parameterCount, parameters.begin());
  if (snow) {
    std::copy_n(values.begin() + parameterCount, snowParameterCount,
                snow->begin());
  }
  problems.report(fileProblems);
  return !fileProblems.found();
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  return exitUsage;
}

int threadsNotStarted(const ThreadStartError& error) {
  std::fprintf(stderr, "%s: cannot start %llu threads: %s\n", programName,
               static_cast<unsigned long long>(error.threads), error.what());
  return exitInputProblem;
}

bool writeOrSay(const std::string& path, const std::string& text,
                const char* what) {
  if (writeFileAtomically(path, text)) {
    return true;
  }
  std::fprintf(stderr, "%s: %s: cannot write %s: %s\n", programName,
               path.c_str(), what, std::strerror(errno));
  return false;
}

void calibrationPeriods(const PeriodOptions& options,
                        const std::string& validationText,
                        const Forcing& forcing, Period& calibration,
                        std::optional<Period>& validation) {
  calibration = periodOf(options, forcing);
  validation = validationFromText(validationText, forcing.steps(),
                                  forcing.start, forcing.zoning);
}

bool writeIfAsked(const std::string& path, const std::string& text,
                  const char* what) {
  return path.empty() || writeOrSay(path, text, what);
}

bool writeNetcdfIfAsked(const std::string& path,
                        const std::function<std::string()>& bytes,
                        const char* what) {
  if (path.empty()) return true;
  try {
    return writeOrSay(path, bytes(), what);
  } catch (const NetcdfWriteError& error) {
    std::fprintf(stderr, "%s: %s: %s\n", programName, path.c_str(),
                 error.what());
    return false;
  }
}

}  // namespace fit
}  // namespace tamru
