#pragma once
// What both subcommands read from a catchment's folder: the forcing with
// its observations, and the catchment.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/forcing_file.h"
#include "formats/problems.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/jobs/catchment_folder.h"
#include "core/jobs/output_files.h"
#include "core/jobs/snow_forcing.h"
#include "fit/commands.h"

namespace tamru {
namespace fit {

constexpr const char* programName = "tamru-fit";

struct ThreadStartError;

struct FitInputs {
  Forcing forcing;
  Catchment catchment;
  // With --snow: the forcing's air for the snow routine.
  std::optional<SnowAir> snow;
  Record record() const {
    return {forcing.P.data(), forcing.E0.data(), forcing.observed.data(),
            forcing.steps(),
            snow ? snow->of(forcing) : AirTemperature{}};
  }
};

// The folder's files, with the options' choices.
FolderFiles inputFiles(const InputOptions& options);

// A request's data from the inputs read: the record, the time of its first
// step and the catchment.
template <class Request>
void takeInputs(const FitInputs& inputs, Request& request) {
  request.record = inputs.record();
  request.start = inputs.forcing.start;
  request.catchment = inputs.catchment;
}

// The files a search or an analysis over the bounds' box reads, none of
// which an output may be: the forcing, the catchment and the bounds.
std::vector<NamedFile> boxInputFiles(const FolderFiles& files);

// Reads the forcing file (data.txt with tamru's reader, problems reported
// as tamru reports them, warnings printed; or a dated file read as the
// options' --start and --columns say) and the catchment, and with --snow
// the forcing's air. Throws CatchmentError, and ForcingFormatError for
// unreadable forcing options or a forcing without air temperature under
// --snow.
FitInputs readFitInputs(const FolderFiles& files, const InputOptions& options,
                        Problems& problems);

// The bounds file and readFitInputs' forcing and catchment, for a search
// or an analysis over the bounds' box. When the forcing file has problems,
// says that nothing is `done` ("calibrated") and returns exitInputProblem.
// Throws what boundsAt and readFitInputs throw.
std::optional<int> readBoxInputs(const FolderFiles& files,
                                 const InputOptions& options,
                                 Problems& problems, const char* done,
                                 Bounds& bounds, FitInputs& inputs);

// readFitInputs, saying when the forcing file has problems that nothing
// is `done` and returning exitInputProblem then.
std::optional<int> readForcingInputs(const FolderFiles& files,
                                     const InputOptions& options,
                                     Problems& problems, const char* done,
                                     FitInputs& inputs);

// The period chosen by options on the forcing; throws PeriodError.
Period periodOf(const PeriodOptions& options, const Forcing& forcing);

// The calibration period chosen by options and the validation period of
// its text (empty: none) on the forcing; throws PeriodError.
void calibrationPeriods(const PeriodOptions& options,
                        const std::string& validationText,
                        const Forcing& forcing, Period& calibration,
                        std::optional<Period>& validation);

// Reads the parameter file at path into parameters, and with snow the snow
// routine's parameters that follow them; false, with the file's problems
// reported to problems, when a value could not be read (it would stand as 0
// and be blamed on the parameter's domain instead).
bool readFitParameters(const std::string& path, Parameters& parameters,
                       Problems& problems);
bool readFitParameters(const std::string& path, Parameters& parameters,
                       SnowParameters* snow, Problems& problems);

// Prints "tamru-fit: <message>" on standard error and returns exitUsage.
int usageError(const std::string& message);

// Says on standard error that the threads asked for could not be started,
// and why; returns exitInputProblem.
int threadsNotStarted(const ThreadStartError& error);

// Writes text to path whole or not at all; when it cannot, says so on
// standard error ("tamru-fit: PATH: cannot write WHAT: REASON") and
// returns false.
bool writeOrSay(const std::string& path, const std::string& text,
                const char* what);

// writeOrSay for an output asked for; one not asked for (an empty path)
// is no failure.
bool writeIfAsked(const std::string& path, const std::string& text,
                  const char* what);

// writeIfAsked for a NetCDF file, made (and the NetCDF plugin loaded) only
// when asked for; a file that cannot be made is said as one that cannot
// be written.
bool writeNetcdfIfAsked(const std::string& path,
                        const std::function<std::string()>& bytes,
                        const char* what);

}  // namespace fit
}  // namespace tamru
