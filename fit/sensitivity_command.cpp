// tamru-fit sensitivity: which parameters matter to a score, by Sobol'
// indices or Morris screening over the bounds' box; the indices printed
// and written as tables.

#include <cstdio>
#include <optional>

#include "core/jobs/calibration_job.h"
#include "core/jobs/catchment_folder.h"
#include "core/jobs/output_files.h"
#include "core/jobs/request_checks.h"
#include "core/jobs/sensitivity_job.h"
#include "core/jobs/sensitivity_table.h"
#include "core/scores/time_periods.h"
#include "core/tables/parameter_table.h"
#include "core/tables/score_table.h"
#include "fit/commands.h"
#include "fit/fit_inputs.h"
#include "fit/progress.h"
#include "formats/netcdf_bytes.h"

namespace tamru {
namespace fit {

namespace {

struct Setup {
  FolderFiles files;
  FitInputs inputs;
  SensitivityRequest request;  // its record and catchment those of inputs
};

std::vector<NamedFile> outputsOf(const SensitivityOptions& options) {
  return {{"--table", options.table},
          {"--pairs", options.pairs},
          {"--output", options.output}};
}

std::optional<int> prepare(const SensitivityOptions& options, Setup& setup,
                           Problems& problems) {
  SensitivityRequest& request = setup.request;
  try {
    request.method = sensitivityMethodNamed(options.method);
    request.scores = scoresNamed(options.scores);
  } catch (const std::invalid_argument& error) {
    return usageError(error.what());
  }
  if (!options.pairs.empty() && !options.secondOrder) {
    return usageError("--pairs needs --second-order");
  }
  request.samples = options.samples;
  request.secondOrder = options.secondOrder;
  request.trajectories = options.trajectories;
  request.levels = options.levels;
  request.seed = options.seed;
  request.threads = options.threads;
  setup.files = inputFiles(options.input);
  if (const auto clash =
          outputClash(boxInputFiles(setup.files), outputsOf(options))) {
    return usageError(*clash);
  }
  try {
    if (const auto status =
            readBoxInputs(setup.files, options.input, problems, "analysed",
                          request.bounds, setup.inputs)) {
      return status;
    }
    const Forcing& forcing = setup.inputs.forcing;
    request.period = periodOf(options.period, forcing);
    request.windows =
        windowsFromText(options.windows, request.period, forcing.start);
  } catch (const std::runtime_error& error) {
    return usageError(error.what());
  }
  if (const auto why = unwritableOutput(outputsOf(options))) {
    return usageError(*why);
  }
  takeInputs(setup.inputs, request);
  return std::nullopt;
}

std::optional<int> runRequest(const SensitivityOptions& options,
                              const Setup& setup, SensitivityResult& result) {
  Progress progress(stderr, sensitivityRuns(setup.request), options.quiet,
                    "runs");
  try {
    result = analyseSensitivity(
        setup.request,
        [&progress](std::uint64_t done, std::uint64_t) { progress.update(done); });
  } catch (const ThreadStartError& error) {
    progress.finish();
    return threadsNotStarted(error);
  } catch (const std::invalid_argument& error) {  // the request, the bounds
    progress.finish();
    return usageError(error.what());
  } catch (const BoundsError& error) {
    progress.finish();
    return usageError(error.what());
  }
  progress.finish();
  return std::nullopt;
}

void printSummary(const Setup& setup, const SensitivityResult& result) {
  const SensitivityRequest& request = setup.request;
  std::printf("%s, seed %llu: %llu runs in %.1f s (%.0f runs/s on %zu "
              "thread%s); %zu free parameters%s, %s\n",
              sensitivityMethodRow(request.method).name,
              static_cast<unsigned long long>(request.seed),
              static_cast<unsigned long long>(result.runs), result.seconds,
              result.seconds > 0
                  ? static_cast<double>(result.runs) / result.seconds
                  : 0.0,
              result.threads, result.threads == 1 ? "" : "s",
              result.analysed.size(),
              request.record.snow() ? " with the snow routine's" : "",
              request.method == SensitivityMethod::sobol
                  ? ("N = " + std::to_string(request.samples) +
                     (request.secondOrder ? ", second order" : ""))
                        .c_str()
                  : ("r = " + std::to_string(request.trajectories) +
                     ", p = " + std::to_string(request.levels))
                        .c_str());
}

// The indices of each score and window, a line a parameter.
void printIndices(const Setup& setup, const SensitivityResult& result) {
  const auto& columns = sensitivityMethodRow(setup.request.method).columns;
  const std::optional<TimePoint> start = setup.inputs.forcing.start;
  std::size_t shown = result.analysed.size();
  for (const ParameterIndices& row : result.indices) {
    if (shown == result.analysed.size()) {
      std::printf("%s over %s:\n  %-24s", scoreTable()[row.score].label,
                  windowText(result.windows[row.window], start).c_str(),
                  "parameter");
      for (const IndexColumn& column : columns) {
        std::printf(" %12s", column.key);
      }
      std::printf("\n");
      shown = 0;
    }
    std::printf("  %-24s", parameterTable()[row.parameter].fileName);
    for (double value : row.values) std::printf(" %12.4g", value);
    std::printf("\n");
    ++shown;
  }
}

}  // namespace

int runSensitivity(const SensitivityOptions& options) {
  Problems problems(programName, stderr);
  Setup setup;
  if (const std::optional<int> status = prepare(options, setup, problems)) {
    return *status;
  }
  SensitivityResult result;
  if (const std::optional<int> status = runRequest(options, setup, result)) {
    return *status;
  }
  const std::optional<TimePoint> start = setup.inputs.forcing.start;
  // The files first: a reader of the report that stops early (a pipe to
  // head) must not cost them.
  bool written = writeIfAsked(
      options.table, sensitivityCsv(result, setup.request.method, start),
      "the indices");
  written = writeIfAsked(options.pairs, secondOrderCsv(result, start),
                         "the second-order indices") &&
            written;
  written = writeNetcdfIfAsked(
                options.output,
                [&] { return sensitivityNetcdf(result, setup.request); },
                "the indices") &&
            written;
  printSummary(setup, result);
  std::fputs(undefinedRunsText(result, start).c_str(), stdout);
  printIndices(setup, result);
  return written ? exitClean : exitInputProblem;
}

}  // namespace fit
}  // namespace tamru
