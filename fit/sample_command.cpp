// tamru-fit sample: the posterior of the parameters and an error model's by
// DREAM(ZS) against the observed discharge of the calibration period; the
// draws and the predictive band written as tables (the draws as NetCDF
// too), the diagnostics printed.

#include <cstdio>
#include <optional>

#include "core/jobs/calibration_job.h"
#include "core/jobs/catchment_folder.h"
#include "core/jobs/output_files.h"
#include "core/jobs/request_checks.h"
#include "core/jobs/sampling_checkpoint.h"
#include "core/jobs/sampling_job.h"
#include "core/jobs/sampling_netcdf.h"
#include "core/jobs/sampling_table.h"
#include "core/scores/time_periods.h"
#include "core/searches/checkpoint_file.h"
#include "fit/checkpoint_option.h"
#include "fit/commands.h"
#include "fit/fit_inputs.h"
#include "fit/progress.h"
#include "fit/stop_signals.h"

namespace tamru {
namespace fit {

namespace {

struct Setup {
  FolderFiles files;
  FitInputs inputs;
  SamplingRequest request;  // its record and catchment those of inputs
};

std::vector<NamedFile> outputsOf(const SampleOptions& options) {
  std::vector<NamedFile> outputs{{"--draws", options.draws},
                                 {"--band", options.band},
                                 {"--output", options.output}};
  for (NamedFile& file : checkpointOutputs(options.checkpoint)) {
    outputs.push_back(std::move(file));
  }
  return outputs;
}

// The settings of the options; the library checks them with the request.
void settingsOf(const SampleOptions& options, SamplingRequest& request) {
  request.settings.chains = static_cast<std::size_t>(options.chains);
  request.settings.budget = options.budget;
  request.settings.rhatLimit = options.rhat;
  request.settings.seed = options.seed;
  request.threads = options.threads;
}

std::optional<int> prepare(const SampleOptions& options, Setup& setup,
                           Problems& problems) {
  SamplingRequest& request = setup.request;
  try {
    request.likelihood = likelihoodNamed(options.likelihood);
  } catch (const std::invalid_argument& error) {
    return usageError(error.what());
  }
  settingsOf(options, request);
  setup.files = inputFiles(options.input);
  if (const auto clash =
          outputClash(boxInputFiles(setup.files), outputsOf(options))) {
    return usageError(*clash);
  }
  try {
    const SamplingBounds bounds = samplingBoundsAt(setup.files.bounds);
    request.bounds = bounds.parameters;
    request.errorBounds = bounds.errors;
    if (const auto status = readForcingInputs(setup.files, options.input,
                                              problems, "sampled",
                                              setup.inputs)) {
      return status;
    }
    calibrationPeriods(options.period, options.validation,
                       setup.inputs.forcing, request.calibration,
                       request.validation);
  } catch (const std::runtime_error& error) {
    return usageError(error.what());
  }
  if (const auto why = unwritableOutput(outputsOf(options))) {
    return usageError(*why);
  }
  takeInputs(setup.inputs, request);
  return std::nullopt;
}

std::optional<int> runRequest(const SampleOptions& options, const Setup& setup,
                              CheckpointFile* checkpoint,
                              const Checkpoint* resume,
                              SamplingResult& result, bool& checkpointFailed) {
  Progress progress(stderr, setup.request.settings.budget, options.quiet,
                    "runs");
  SamplingObserver observer;
  observer.progress = [&progress](std::uint64_t runs) {
    progress.update(runs);
  };
  observer.stopRequested = stopAsked;
  checkpointFailed = false;
  if (checkpoint) {
    observer.checkpoint = [&](const CheckpointUpdate& update) {
      if (const auto failure = checkpoint->update(update)) {
        std::fprintf(stderr, "%s: %s\n", programName, failure->c_str());
        checkpointFailed = true;
      }
    };
  }
  catchStopSignals();
  const std::string resuming =
      options.resume ? options.checkpoint + ": cannot resume: " : "";
  try {
    result = samplePosterior(setup.request, observer, resume);
  } catch (const ThreadStartError& error) {
    progress.finish();
    return threadsNotStarted(error);
  } catch (const std::invalid_argument& error) {  // the request, the settings
    progress.finish();
    return usageError(error.what());
  } catch (const std::runtime_error& error) {  // the checkpoint
    progress.finish();
    return usageError(resuming + error.what());
  }
  if (checkpoint) {
    if (const auto failure = checkpoint->flush()) {
      std::fprintf(stderr, "%s: %s\n", programName, failure->c_str());
      checkpointFailed = true;
    }
  }
  releaseStopSignals();
  progress.finish();
  return std::nullopt;
}

void printSummary(const Setup& setup, const SamplingResult& result) {
  const SamplingRequest& request = setup.request;
  const std::uint64_t runs = result.dream.state.evaluations;
  std::printf("DREAM(ZS) with %s, %zu chains, seed %llu: %llu runs in %.1f s "
              "(%.0f runs/s on %zu thread%s); %zu sampled values\n",
              likelihoodKey(request.likelihood), request.settings.chains,
              static_cast<unsigned long long>(request.settings.seed),
              static_cast<unsigned long long>(runs), result.seconds,
              result.seconds > 0 ? static_cast<double>(runs) / result.seconds
                                 : 0.0,
              result.threads, result.threads == 1 ? "" : "s",
              result.dream.state.dimension);
  std::fputs(samplingReport(result, request.start).c_str(), stdout);
}

}  // namespace

int runSample(const SampleOptions& options) {
  Problems problems(programName, stderr);
  Setup setup;
  if (const std::optional<int> status = prepare(options, setup, problems)) {
    return *status;
  }
  // Held until the sampling ends: no other search writes the checkpoint.
  std::optional<CheckpointFile> checkpoint;
  Checkpoint resumeFrom;
  SearchSettings limits;
  limits.budget = setup.request.settings.budget;
  if (const std::optional<int> status = openCheckpoint(
          options.checkpoint, options.resume, limits, samplingJournalWidth,
          checkpoint, resumeFrom)) {
    return *status;
  }
  SamplingResult result;
  bool checkpointFailed = false;
  if (const std::optional<int> status = runRequest(
          options, setup, checkpoint ? &*checkpoint : nullptr,
          options.resume ? &resumeFrom : nullptr, result, checkpointFailed)) {
    return *status;
  }
  if (result.dream.stop == DreamStop::interrupted) {
    std::fprintf(stderr,
                 "%s: interrupted after %llu runs; nothing is written%s\n",
                 programName,
                 static_cast<unsigned long long>(
                     result.dream.state.evaluations),
                 options.checkpoint.empty()
                     ? ""
                     : "; --resume continues from the checkpoint");
    return stoppedStatus();
  }
  // The files first: a reader of the report that stops early (a pipe to
  // head) must not cost them.
  bool written = writeIfAsked(options.draws, drawsCsv(result), "the draws");
  written = writeIfAsked(options.band,
                         bandCsv(result, setup.request.record.observed,
                                 setup.request.start),
                         "the band") &&
            written;
  written = writeNetcdfIfAsked(
                options.output,
                [&] { return drawsNetcdf(result, setup.request); },
                "the draws") &&
            written;
  printSummary(setup, result);
  return written && !checkpointFailed ? exitClean : exitInputProblem;
}

}  // namespace fit
}  // namespace tamru
