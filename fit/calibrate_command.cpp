// tamru-fit calibrate: searches the parameters that optimise an objective
// over a calibration period, writes them as a parameter file, and reports
// their scores over that period and a validation period.

#include <cstdio>
#include <optional>

#include "formats/parameter_file.h"
#include "core/searches/bounds.h"
#include "core/searches/checkpoint_file.h"
#include "core/jobs/calibration_job.h"
#include "core/jobs/fingerprint.h"
#include "formats/folder_file_names.h"
#include "core/searches/methods.h"
#include "core/jobs/output_files.h"
#include "core/scores/periods.h"
#include "fit/checkpoint_option.h"
#include "fit/commands.h"
#include "fit/fit_inputs.h"
#include "fit/forcing_options.h"
#include "fit/progress.h"
#include "fit/stop_signals.h"
#include "fit/score_report.h"
#include "core/jobs/provenance.h"
#include "core/jobs/score_report_text.h"
#include "core/tables/text_fields.h"
#include "core/scores/time_periods.h"

namespace tamru {
namespace fit {

namespace {

// Everything a calibration is set up with before its first run.
struct Setup {
  FolderFiles files;
  FitInputs inputs;
  CalibrationRequest request;  // its record and catchment those of inputs
  std::string output;
  std::string provenance;
};

// Every file the calibration writes.
std::vector<NamedFile> outputsOf(const CalibrateOptions& options,
                                 const Setup& setup) {
  std::vector<NamedFile> outputs{{"--output", setup.output},
                                 {"the provenance file", setup.provenance},
                                 {"--trace", options.trace}};
  for (NamedFile& file : checkpointOutputs(options.checkpoint)) {
    outputs.push_back(std::move(file));
  }
  return outputs;
}

// No output over an input or another output.
std::optional<std::string> outputProblem(const CalibrateOptions& options,
                                         const Setup& setup) {
  std::vector<NamedFile> inputs = boxInputFiles(setup.files);
  inputs.push_back({"the parameter file", setup.files.parameters});
  return outputClash(inputs, outputsOf(options, setup));
}

// Fills setup from the options; returns an exit status when it cannot.
std::optional<int> prepare(const CalibrateOptions& options, Setup& setup,
                           Problems& problems) {
  CalibrationRequest& request = setup.request;
  try {
    request.objective = objectiveNamed(options.objective);
    request.settings.method = methodNamed(options.method);
  } catch (const std::invalid_argument& error) {
    return usageError(error.what());
  }
  request.settings.seed = options.seed;
  request.settings.budget = options.budget;
  request.settings.keepTrace = !options.trace.empty();
  request.threads = options.threads;
  setup.files = inputFiles(options.input);
  setup.output = options.output.empty()
                     ? inFolder(options.input.folder, folderFileNames.calibrated)
                     : options.output;
  setup.provenance = provenancePath(setup.output);
  if (const std::optional<std::string> clash = outputProblem(options, setup)) {
    return usageError(*clash);
  }
  try {
    if (const auto status =
            readBoxInputs(setup.files, options.input, problems, "calibrated",
                          request.bounds, setup.inputs)) {
      return status;
    }
    calibrationPeriods(options.period, options.validation,
                       setup.inputs.forcing, request.calibration,
                       request.validation);
  } catch (const std::runtime_error& error) {
    return usageError(error.what());
  }
  // Once the inputs are read, which name their own problems first; before
  // the search, not after it.
  if (const auto why = unwritableOutput(outputsOf(options, setup))) {
    return usageError(*why);
  }
  takeInputs(setup.inputs, request);
  return std::nullopt;
}

// What a checkpoint must have been made with to resume, the options and the
// data: the search records it as its inputs line.
std::string checkpointOptions(const Setup& setup) {
  const CalibrationRequest& request = setup.request;
  return std::string("tamru-fit calibrate checkpoint: method ") +
         methodKey(request.settings.method) + ", objective " +
         objectiveName(request.objective) + ", seed " +
         std::to_string(request.settings.seed) + ", budget " +
         std::to_string(request.settings.budget) + ", steps " +
         std::to_string(setup.inputs.forcing.steps()) + ", period " +
         std::to_string(request.calibration.first + 1) + " to " +
         std::to_string(request.calibration.last + 1) +
         (request.record.snow() ? ", snow" : "");
}

struct DataPart {
  const char* name;
  std::string fingerprint;
};

std::vector<DataPart> dataParts(const Setup& setup) {
  return {{"forcing", forcingFingerprint(setup.inputs.record()).text()},
          {"catchment", catchmentFingerprint(setup.inputs.catchment).text()},
          {"bounds", boundsFingerprint(setup.request.bounds,
                                       setup.request.record.snow())
                         .text()}};
}

std::string checkpointData(const Setup& setup) {
  std::string line = "tamru-fit calibrate data:";
  for (const DataPart& part : dataParts(setup)) {
    line += std::string(" ") + part.name + " " + part.fingerprint;
  }
  return line;
}

constexpr const char* inputsSeparator = "; ";

std::string checkpointInputs(const Setup& setup) {
  return checkpointOptions(setup) + inputsSeparator + checkpointData(setup);
}

// "the forcing and the bounds" that dataLine gives other fingerprints than
// this calibration's.
std::string changedData(const std::string& dataLine, const Setup& setup) {
  std::vector<std::string> changed;
  for (const DataPart& part : dataParts(setup)) {
    if (dataLine.find(std::string(" ") + part.name + " " + part.fingerprint) ==
        std::string::npos) {
      changed.push_back(std::string("the ") + part.name);
    }
  }
  std::string text;
  for (std::size_t k = 0; k < changed.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == changed.size() ? " and " : ", ") +
            changed[k];
  }
  return text;
}

// Why a checkpoint recorded other inputs: other options, or other data.
std::string inputsChange(const std::string& recorded, const Setup& setup) {
  const std::string options = checkpointOptions(setup) + inputsSeparator;
  if (recorded.compare(0, options.size(), options) != 0) {
    return "the checkpoint is of another calibration; this one is \"" +
           checkpointOptions(setup) + "\"";
  }
  return changedData(recorded.substr(options.size()), setup) +
         " changed since the checkpoint was written";
}

std::string traceCsv(const CalibrationResult& result, Objective objective) {
  std::string text = "evaluation,value,best";
  for (std::size_t k : result.searched) {
    text += std::string(",") + parameterTable()[k].fileName;
  }
  text += '\n';
  for (const TraceRow& row : result.search.trace) {
    text += std::to_string(row.evaluation) + "," +
            shortestText(scoreFromObjective(objective, row.value)) + "," +
            shortestText(scoreFromObjective(objective, row.best));
    for (double value : row.point) {
      text += "," + shortestText(value);
    }
    text += '\n';
  }
  return text;
}

// The values of the best run's parameters, the model's and with snow the
// snow routine's.
std::vector<double> bestValues(const Setup& setup,
                               const CalibrationResult& result) {
  return valuesOfRun(*result.best, setup.request.record.snow()
                                       ? &result.bestSnow
                                       : nullptr);
}

void printParameters(const std::vector<double>& par, const Bounds& bounds) {
  for (std::size_t k = 0; k < par.size(); ++k) {
    std::printf("  %-24s %-24s", parameterTable()[k].fileName,
                shortestText(par[k]).c_str());
    if (bounds[k].fixed()) {
      std::printf("fixed\n");
    } else {
      std::printf("[%s, %s]\n", shortestText(bounds[k].lower).c_str(),
                  shortestText(bounds[k].upper).c_str());
    }
  }
}

// Says why a checkpoint file could not be written, if it could not;
// whether it was.
bool checkpointWritten(const std::optional<std::string>& failure) {
  if (failure) std::fprintf(stderr, "%s: %s\n", programName, failure->c_str());
  return !failure;
}

// The exit status of a calibration refused when it starts.
int refusal(const std::exception& error, const CalibrateOptions& options,
            const Setup& setup) {
  const std::string resuming =
      options.resume ? options.checkpoint + ": cannot resume: " : "";
  if (const auto* threads = dynamic_cast<const ThreadStartError*>(&error)) {
    return threadsNotStarted(*threads);
  }
  // The request, the settings and the bounds say what is wrong themselves.
  if (dynamic_cast<const std::invalid_argument*>(&error) ||
      dynamic_cast<const BoundsError*>(&error)) {
    return usageError(error.what());
  }
  if (const auto* mismatch =
          dynamic_cast<const CheckpointInputsMismatch*>(&error)) {
    return usageError(resuming + inputsChange(mismatch->recorded, setup));
  }
  return usageError(resuming + error.what());
}

// Runs the request with the progress bar, the stop asked by a signal and
// the checkpoint file; returns an exit status when it is refused or fails
// before its search. checkpointFailed: a checkpoint could not be written.
std::optional<int> runRequest(const CalibrateOptions& options,
                              const Setup& setup, CheckpointFile* checkpoint,
                              const Checkpoint* resume,
                              CalibrationResult& result,
                              bool& checkpointFailed) {
  const Objective objective = setup.request.objective;
  Progress progress(stderr, setup.request.settings.budget, options.quiet);
  Observer observer;
  observer.progress = [&](std::uint64_t evaluations, double best) {
    progress.update(evaluations, scoreFromObjective(objective, best));
  };
  observer.stopRequested = stopAsked;
  checkpointFailed = false;
  if (checkpoint) {
    observer.checkpoint = [&](const CheckpointUpdate& update) {
      checkpointFailed =
          !checkpointWritten(checkpoint->update(update)) || checkpointFailed;
    };
  }
  catchStopSignals();
  try {
    result = calibrate(setup.request, observer, resume);
  } catch (const std::exception& error) {
    progress.finish();
    return refusal(error, options, setup);
  }
  if (checkpoint) {
    checkpointFailed =
        !checkpointWritten(checkpoint->flush()) || checkpointFailed;
  }
  releaseStopSignals();
  progress.finish();
  return std::nullopt;
}

// The search's line: method, objective, seed, evaluations, speed, why it
// stopped.
void printSearch(const SearchSettings& settings, const char* objectiveKey,
                 const CalibrationResult& result) {
  std::printf(
      "%s on %s, seed %llu: %llu evaluations in %.1f s (%.0f runs/s on %zu "
      "thread%s); stopped: %s\n",
      methodKey(settings.method), objectiveKey,
      static_cast<unsigned long long>(settings.seed),
      static_cast<unsigned long long>(result.search.evaluations),
      result.seconds,
      result.seconds > 0
          ? static_cast<double>(result.search.evaluations) / result.seconds
          : 0.0,
      result.threads, result.threads == 1 ? "" : "s",
      stopMessage(result.search).c_str());
}

// The files of a calibration: the best parameters, their provenance and
// the trace. Whether every one was written; bestWritten: the parameters.
bool writeResults(const CalibrateOptions& options, const Setup& setup,
                  const CalibrationResult& result, bool& bestWritten) {
  bestWritten = writeOrSay(setup.output,
                           formatParameters(bestValues(setup, result)),
                           "the best parameters");
  bool othersWritten =
      bestWritten &&
      (setup.provenance.empty() ||
       writeOrSay(setup.provenance, provenanceJson(result.provenance),
                  "the provenance"));
  if (!options.trace.empty()) {
    othersWritten =
        writeOrSay(options.trace, traceCsv(result, setup.request.objective),
                   "the trace") &&
        othersWritten;
  }
  return bestWritten && othersWritten;
}

// The best parameters, and their scores over both periods.
void printResults(const CalibrateOptions& options, const Setup& setup,
                  const CalibrationResult& result, bool bestWritten) {
  const bool interrupted = result.search.reason == StopReason::interrupted;
  std::printf("best %s %s; parameters%s %s:\n",
              objectiveName(setup.request.objective),
              shortestText(result.bestScore).c_str(),
              interrupted ? " found so far" : "",
              bestWritten ? ("written to " + setup.output).c_str()
                          : "(not written)");
  printParameters(bestValues(setup, result), setup.request.bounds);
  printParametersAtBounds(stdout, result.atBounds);
  const ReportScope scope =
      options.all ? ReportScope::all : ReportScope::headline;
  printPeriodScores(stdout, "calibration", *result.calibration,
                    setup.inputs.forcing, scope);
  if (result.validation) {
    printPeriodScores(stdout, "validation", *result.validation,
                      setup.inputs.forcing, scope);
    std::fputs(validationOverlapLine(result.calibration->period,
                                     result.validation->period)
                   .c_str(),
               stdout);
  }
}

// Says where the best parameters so far are; the exit status of the
// signal that stopped the search.
int interruptedStatus(const CalibrateOptions& options, const Setup& setup,
                      const CalibrationResult& result) {
  std::fprintf(stderr,
               "%s: interrupted after %llu evaluations; the best parameters "
               "found so far are in %s%s\n",
               programName,
               static_cast<unsigned long long>(result.search.evaluations),
               setup.output.c_str(),
               options.checkpoint.empty()
                   ? ""
                   : "; --resume continues from the checkpoint");
  return stoppedStatus();
}

}  // namespace

int runCalibrate(const CalibrateOptions& options) {
  Problems problems(programName, stderr);
  Setup setup;
  if (const std::optional<int> status = prepare(options, setup, problems)) {
    return *status;
  }
  setup.request.settings.inputs = checkpointInputs(setup);
  // Held until the calibration ends: no other search writes the checkpoint.
  std::optional<CheckpointFile> checkpoint;
  Checkpoint resumeFrom;
  if (const std::optional<int> status = openCheckpoint(
          options.checkpoint, options.resume, setup.request.settings,
          parametersOfRun(setup.request.record.snow()), checkpoint,
          resumeFrom)) {
    return *status;
  }
  CalibrationResult result;
  bool checkpointFailed = false;
  if (const std::optional<int> status = runRequest(
          options, setup, checkpoint ? &*checkpoint : nullptr,
          options.resume ? &resumeFrom : nullptr, result, checkpointFailed)) {
    return *status;
  }
  const char* objectiveKey = objectiveName(setup.request.objective);
  printSearch(setup.request.settings, objectiveKey, result);
  if (!result.defined()) {
    std::fprintf(stderr,
                 "%s: no parameter set gave a defined %s; nothing is written\n",
                 programName, objectiveKey);
    return exitInputProblem;
  }
  bool bestWritten = false;
  const bool allWritten = writeResults(options, setup, result, bestWritten);
  printResults(options, setup, result, bestWritten);
  if (result.search.reason == StopReason::interrupted) {
    return interruptedStatus(options, setup, result);
  }
  return allWritten && !checkpointFailed ? exitClean : exitInputProblem;
}

}  // namespace fit
}  // namespace tamru
