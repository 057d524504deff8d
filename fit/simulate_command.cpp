// tamru-fit simulate: the series of a run of the model over a forcing with
// a parameter file, written as CSV or NetCDF; the run may go on from a
// saved state, and save its own.

#include <cstdio>
#include <filesystem>

#include "formats/parameter_file.h"
#include "formats/series_file.h"
#include "core/jobs/output_files.h"
#include "core/jobs/state_file.h"
#include "fit/commands.h"
#include "fit/fit_inputs.h"
#include "fit/simulate_command.h"
#include "core/jobs/request_checks.h"
#include "core/tables/series_table.h"
#include "core/jobs/simulation_job.h"

namespace tamru {
namespace fit {

namespace {

std::string seriesChoices() {
  std::string names;
  for (std::size_t k = 1; k < seriesKinds.size(); ++k) {
    names += std::string(k > 1 ? ", " : "") + seriesKinds[k].name;
  }
  return names;
}

// Discharge and the series asked for ("all": every series the run gives,
// or names separated by commas), each once, in the table's order.
std::vector<const SeriesKind*> chooseSeries(const std::string& text,
                                            bool snow) {
  std::vector<bool> wanted(seriesKinds.size(), false);
  wanted[0] = true;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, comma - start);
    const SeriesKind* kind = findSeriesKind(name);
    if (name == "all") {
      for (std::size_t k = 0; k < seriesKinds.size(); ++k) {
        wanted[k] = wanted[k] || snow || !seriesKinds[k].snow;
      }
    } else if (!kind) {
      throw std::invalid_argument("unknown series \"" + name +
                                  "\": all, or some of " + seriesChoices());
    } else {
      wanted[static_cast<std::size_t>(kind - seriesKinds.data())] = true;
    }
    start = comma + 1;
  }
  std::vector<const SeriesKind*> chosen;
  for (std::size_t k = 0; k < seriesKinds.size(); ++k) {
    if (wanted[k]) {
      chosen.push_back(&seriesKinds[k]);
    }
  }
  return chosen;
}

bool isNetcdfPath(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension();
  return extension == ".nc" || extension == ".nc4";
}

// The time of the forcing's first step as the file wrote it; none when its
// steps have no dates.
std::optional<WrittenTime> firstTimeOf(const Forcing& forcing) {
  if (!forcing.start) {
    return std::nullopt;
  }
  return WrittenTime{*forcing.start, forcing.zoning, forcing.offset};
}

}  // namespace

void addSimulateOptions(CLI::App& command, SimulateOptions& options) {
  command.add_option("-p,--parameters", options.input.parameters,
                     "parameter file; default: var.txt in the folder");
  command.add_option("--output", options.output,
                     "where the series go: NetCDF for .nc or .nc4, else CSV")
      ->required();
  command.add_option("--series", options.series,
                     "series besides discharge, separated by commas: all, "
                     "or some of " +
                         seriesChoices());
  command.add_option("--initial-state", options.initialState,
                     "go on from this saved state, in place of the "
                     "parameters' initial moisture; saved with the same "
                     "parameters and catchment, and at the forcing's first "
                     "time when both are dated");
  command.add_option("--save-state", options.saveState,
                     "save the state after the last step to this file, for "
                     "a later run to go on from");
}

int runSimulate(const SimulateOptions& options) {
  Problems problems(programName, stderr);
  const FolderFiles files = inputFiles(options.input);
  const std::vector<NamedFile> outputs = {{"--output", options.output},
                                           {"--save-state", options.saveState}};
  if (const auto clash = outputClash(
          {{"the forcing file", files.forcing},
           {"the parameter file", files.parameters},
           {"the catchment file", files.catchment},
           {"the initial state file", options.initialState}},
          outputs)) {
    return usageError(*clash);
  }
  SimulationRequest request;
  FitInputs inputs;
  try {
    request.series = chooseSeries(options.series, options.input.snow);
    inputs = readFitInputs(files, options.input, problems);
  } catch (const std::exception& error) {
    return usageError(error.what());
  }
  if (problems.found() && inputs.forcing.steps() == 0) {
    return exitInputProblem;
  }
  if (const auto why = unwritableOutput(outputs)) {
    return usageError(*why);
  }
  request.record = inputs.record();
  request.catchment = inputs.catchment;
  request.start = firstTimeOf(inputs.forcing);
  if (!readFitParameters(files.parameters, request.parameters,
                         options.input.snow ? &request.snow : nullptr,
                         problems)) {
    return exitInputProblem;
  }
  if (!options.initialState.empty()) {
    try {
      request.initialState = readStateFile(options.initialState);
    } catch (const StateFileError& error) {
      std::fprintf(stderr, "%s: %s\n", programName, error.what());
      return exitInputProblem;
    }
  }
  Simulation simulated;
  try {
    simulated = simulate(request);
  } catch (const RequestError& error) {
    return usageError(error.what());
  }

  std::vector<NamedSeries> series;
  for (const SimulatedSeries& one : simulated.series) {
    series.push_back({one.kind->name, one.kind->unit, one.kind->description,
                      one.values.data()});
  }
  const std::size_t steps = inputs.forcing.steps();
  std::string bytes;
  try {
    bytes = isNetcdfPath(options.output)
                ? seriesNetcdf(series, steps, inputs.forcing.start)
                : seriesCsv(series, steps, inputs.forcing.start);
  } catch (const SeriesFileError& error) {
    std::fprintf(stderr, "%s: %s: %s\n", programName, options.output.c_str(),
                 error.what());
    return exitInputProblem;
  }
  if (!writeOrSay(options.output, bytes, "the series") ||
      (!options.saveState.empty() &&
       !writeOrSay(options.saveState, stateText(simulated.finalState),
                   "the state"))) {
    return exitInputProblem;
  }
  return problems.found() ? exitInputProblem : exitClean;
}

}  // namespace fit
}  // namespace tamru
