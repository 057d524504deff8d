// tamru-fit: scores of the model against the observed discharge, and
// automatic calibration of its parameters.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "core/jobs/request_checks.h"
#include "core/searches/methods.h"
#include "fit/commands.h"
#include "core/tables/objectives.h"
#include "fit/fit_inputs.h"
#include "fit/forcing_options.h"
#include "fit/simulate_command.h"
#include "fit/version_option.h"
#include "core/scores/time_periods.h"

namespace {

using tamru::fit::PeriodOptions;

// Counts are checked as text: CLI11 would wrap "-1" round to 2^64 - 1.
const CLI::Validator wholeNumber(
    [](std::string& text) -> std::string {
      if (text.empty() || text.size() > 19 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        return "needs a whole number, 0 or more, not \"" + text + "\"";
      }
      return "";
    },
    "COUNT");

// A count or seed as text, its sign kept: the library reads it, and refuses
// a negative one or one beyond 2^64 - 1 in the words every door uses.
CLI::Validator readByTheLibrary(
    std::uint64_t (*read)(const std::string& key, const std::string& text),
    const std::string& key) {
  return CLI::Validator(
      [read, key](std::string& text) -> std::string {
        const std::size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
        if (text.size() == digits ||
            text.find_first_not_of("0123456789", digits) != std::string::npos) {
          return "needs a whole number, 0 or more, not \"" + text + "\"";
        }
        text = std::to_string(read(key, text));
        return "";
      },
      "COUNT");
}

std::uint64_t countOfKey(const std::string& key, const std::string& text) {
  return tamru::fit::countFromText(tamru::fit::countLimit(key), text);
}

// A warm-up is a count, or an ISO 8601 duration that the period reader
// checks.
const CLI::Validator warmupText(
    [](std::string& text) -> std::string {
      return !text.empty() && text[0] == 'P' ? "" : wholeNumber(text);
    },
    "COUNT|DURATION");

void addInputOptions(CLI::App& command, tamru::fit::InputOptions& input) {
  command.add_option("-C,--folder", input.folder,
                     "folder with data.txt (and var.txt, catchment.txt); "
                     "default: the working directory");
  command.add_option("--catchment", input.catchment,
                     "catchment file (area, unitHydrograph); default: "
                     "catchment.txt in the folder if there is one, else the "
                     "built-in 51.47 km² catchment");
  tamru::fit::addForcingOptions(command, input);
}

void addPeriodOptions(CLI::App& command, PeriodOptions& period,
                      const char* what) {
  command
      .add_option("--warmup", period.warmup,
                  std::string("what comes before the ") + what +
                      " period: " + tamru::fit::warmupForms +
                      "; default: " + tamru::fit::defaultWarmupText)
      ->check(warmupText);
  command.add_option("--period", period.range,
                     std::string("the ") + what + " period: " +
                         tamru::fit::periodForms +
                         "; the warm-up is every step before FIRST");
}

CLI::App* addScoreCommand(CLI::App& app, tamru::fit::ScoreOptions& score) {
  using namespace tamru::fit;
  CLI::App* command = app.add_subcommand(
      "score",
      "run the model on data.txt and var.txt and print every score over the "
      "period");
  addInputOptions(*command, score.input);
  command->add_option("-p,--parameters", score.input.parameters,
                      "parameter file; default: var.txt in the folder");
  addPeriodOptions(*command, score.period, "scored");
  command->add_flag("--csv", score.csv,
                    "print CSV (period,score,value,undefined because) "
                    "with exact numbers");
  command->add_flag(allScoresFlag, score.all,
                    "every score, not only the headline ones");
  return command;
}

// --seed, read by the library, and -j: the threads that run the model.
void addSeedAndThreads(CLI::App& command, std::uint64_t& seed,
                       std::optional<std::uint64_t>& threads,
                       const std::string& seedHelp) {
  command.add_option("--seed", seed, seedHelp)
      ->check(readByTheLibrary(tamru::fit::seedFromText, "seed"))
      ->capture_default_str();
  command
      .add_option("-j,--threads", threads,
                  "threads that run the model; default: every core")
      ->check(readByTheLibrary(countOfKey, "threads"));
}

// What the search is: objective, method, bounds, budget, seed, threads.
void addSearchOptions(CLI::App& command,
                      tamru::fit::CalibrateOptions& calibrate) {
  command
      .add_option("-o,--objective", calibrate.objective,
                  tamru::fit::objectiveChoices())
      ->capture_default_str();
  command
      .add_option("-m,--method", calibrate.method,
                  tamru::fit::methodKeysText())
      ->capture_default_str();
  command.add_option(
      "-b,--bounds", calibrate.input.bounds,
      "bounds file: one line per parameter, NAME LOWER UPPER or NAME VALUE; "
      "default: bounds.txt in the folder if there is one, else the default "
      "bounds");
  command.add_option("--budget", calibrate.budget, "evaluations at most")
      ->check(readByTheLibrary(countOfKey, "budget"))
      ->capture_default_str();
  addSeedAndThreads(command, calibrate.seed, calibrate.threads,
                    "seed of the search; the same seed gives the same result "
                    "whatever the threads");
}

// Where the results go, and the checkpoint to save and resume from.
void addCalibrationOutputOptions(CLI::App& command,
                                 tamru::fit::CalibrateOptions& calibrate) {
  command.add_option(
      "--output", calibrate.output,
      "where the best parameters go; default: var-calibrated.txt in the "
      "folder");
  command.add_option(
      "--trace", calibrate.trace,
      "write the search trace as CSV (evaluation, value, best so far, "
      "parameters)");
  command.add_option(
      "--checkpoint", calibrate.checkpoint,
      "save the search state to this file after every loop; no other search "
      "may use it while this one runs");
  command.add_flag("--resume", calibrate.resume,
                   "continue from the --checkpoint file");
  command.add_flag("-q,--quiet", calibrate.quiet,
                   "no progress on standard error");
  command.add_flag(tamru::fit::allScoresFlag, calibrate.all,
                   "report every score, not only the headline ones");
}

CLI::App* addCalibrateCommand(CLI::App& app,
                              tamru::fit::CalibrateOptions& calibrate) {
  CLI::App* command = app.add_subcommand(
      "calibrate",
      "search the parameters that optimise an objective over the calibration "
      "period and write them as a parameter file");
  addInputOptions(*command, calibrate.input);
  addPeriodOptions(*command, calibrate.period, "calibration");
  command->add_option("--validation", calibrate.validation,
                      tamru::fit::validationForms);
  addSearchOptions(*command, calibrate);
  addCalibrationOutputOptions(*command, calibrate);
  return command;
}

CLI::App* addSimulateCommand(CLI::App& app,
                             tamru::fit::SimulateOptions& simulate) {
  CLI::App* command = app.add_subcommand(
      "simulate",
      "run the model on a forcing with a parameter file and write the "
      "series (discharge, and on request the flows and storages) as CSV or "
      "NetCDF");
  addInputOptions(*command, simulate.input);
  tamru::fit::addSimulateOptions(*command, simulate);
  return command;
}

// What the analysis is: method and its counts, scores, windows, seed,
// threads, bounds.
void addAnalysisOptions(CLI::App& command,
                        tamru::fit::SensitivityOptions& sensitivity) {
  using namespace tamru::fit;
  command
      .add_option("-m,--method", sensitivity.method,
                  sensitivityMethodKeysText())
      ->capture_default_str();
  command
      .add_option("-o,--scores", sensitivity.scores,
                  "the scores analysed, comma-separated keys of the score "
                  "table (tamru-fit score --all lists them), e.g. nse,kge")
      ->capture_default_str();
  command
      .add_option("--samples", sensitivity.samples,
                  "sobol: the base samples N, a power of two; N (k + 2) "
                  "runs for k free parameters")
      ->check(readByTheLibrary(countOfKey, "samples"))
      ->capture_default_str();
  command.add_flag("--second-order", sensitivity.secondOrder,
                   "sobol: the second-order indices of every pair too; "
                   "N (2k + 2) runs");
  command
      .add_option("--trajectories", sensitivity.trajectories,
                  "morris: the trajectories r; r (k + 1) runs")
      ->check(readByTheLibrary(countOfKey, "samples"))
      ->capture_default_str();
  command
      .add_option("--levels", sensitivity.levels,
                  "morris: the levels p of the grid, an even number")
      ->check(wholeNumber)
      ->capture_default_str();
  command.add_option("--windows", sensitivity.windows,
                     std::string("indices for each window of the period: ") +
                         windowForms);
  command.add_option(
      "-b,--bounds", sensitivity.input.bounds,
      "bounds file: the box the parameters are drawn from, one line per "
      "parameter, NAME LOWER UPPER or NAME VALUE (fixed, not analysed); "
      "default: bounds.txt in the folder if there is one, else the default "
      "bounds");
  addSeedAndThreads(command, sensitivity.seed, sensitivity.threads,
                    "seed of the design and the bootstrap; the same seed "
                    "gives the same table whatever the threads");
}

CLI::App* addSensitivityCommand(CLI::App& app,
                                tamru::fit::SensitivityOptions& sensitivity) {
  CLI::App* command = app.add_subcommand(
      "sensitivity",
      "which parameters matter: Sobol' indices or Morris elementary effects "
      "of scores over the bounds' box");
  addInputOptions(*command, sensitivity.input);
  addPeriodOptions(*command, sensitivity.period, "analysed");
  addAnalysisOptions(*command, sensitivity);
  command->add_option("--table", sensitivity.table,
                      "write the indices as CSV (score, window, parameter, "
                      "then the method's columns)");
  command->add_option("--pairs", sensitivity.pairs,
                      "with --second-order: write the pairs' indices as CSV "
                      "(score, window, parameter, other, S2, S2_conf)");
  command->add_option("--output", sensitivity.output,
                      "write every index, the pairs' and the counts of "
                      "undefined runs as NetCDF, with units and long names "
                      "from the tables");
  command->add_flag("-q,--quiet", sensitivity.quiet,
                    "no progress on standard error");
  return command;
}

// A positive number as text, for --rhat; the library checks its range.
const CLI::Validator rhatText(
    [](std::string& text) -> std::string {
      try {
        std::size_t used = 0;
        std::stod(text, &used);
        if (used == text.size()) return "";
      } catch (const std::exception&) {
      }
      return "needs a number, not \"" + text + "\"";
    },
    "NUMBER");

// What the sampling is: likelihood, chains, stopping, seed, threads,
// bounds.
void addSamplingOptions(CLI::App& command, tamru::fit::SampleOptions& sample) {
  using namespace tamru::fit;
  command
      .add_option("-l,--likelihood", sample.likelihood,
                  "the error model: " + likelihoodHelp())
      ->capture_default_str();
  command
      .add_option("--chains", sample.chains,
                  "Markov chains, at least " + std::to_string(minimumChains))
      ->check(readByTheLibrary(countOfKey, "chains"))
      ->capture_default_str();
  command
      .add_option("--rhat", sample.rhat,
                  "stop once every split R-hat over the second half of the "
                  "chains is below this; 0: spend the whole budget")
      ->check(rhatText)
      ->capture_default_str();
  command.add_option(
      "-b,--bounds", sample.input.bounds,
      "bounds file: the uniform prior, one line per parameter, NAME LOWER "
      "UPPER or NAME VALUE (fixed), the error parameters by name too; "
      "default: bounds.txt in the folder if there is one, else the default "
      "bounds");
  command.add_option("--budget", sample.budget, "model runs at most")
      ->check(readByTheLibrary(countOfKey, "budget"))
      ->capture_default_str();
  addSeedAndThreads(command, sample.seed, sample.threads,
                    "seed of the chains and the band's noise; the same seed "
                    "gives the same draws whatever the threads");
}

CLI::App* addSampleCommand(CLI::App& app, tamru::fit::SampleOptions& sample) {
  CLI::App* command = app.add_subcommand(
      "sample",
      "sample the posterior of the parameters and an error model by "
      "DREAM(ZS) over the calibration period, with the 95 % predictive band");
  addInputOptions(*command, sample.input);
  addPeriodOptions(*command, sample.period, "calibration");
  command->add_option("--validation", sample.validation,
                      tamru::fit::validationForms);
  addSamplingOptions(*command, sample);
  command->add_option("--draws", sample.draws,
                      "write every draw as CSV (chain, draw, "
                      "log_likelihood, the sampled values by name)");
  command->add_option("--band", sample.band,
                      "write the 95 % predictive band as CSV (time or step, "
                      "period, observed, lower, median, upper, param_lower, "
                      "param_upper)");
  command->add_option("--output", sample.output,
                      "write the draws after burn-in as NetCDF-4, in the "
                      "groups posterior (each sampled value over chain and "
                      "draw) and sample_stats (lp, accepted)");
  command->add_option("--checkpoint", sample.checkpoint,
                      "save the chains to this file after every generation; "
                      "no other search may use it while this one runs");
  command->add_flag("--resume", sample.resume,
                    "continue from the --checkpoint file");
  command->add_flag("-q,--quiet", sample.quiet,
                    "no progress on standard error");
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamru::fit;
  CLI::App app{
      "tamru-fit: scores of the tamru model against the observed discharge "
      "in data.txt, automatic calibration of its parameters, which of "
      "them matter, and their posterior"};
  app.require_subcommand(1);
  ScoreOptions score;
  CalibrateOptions calibrate;
  SimulateOptions simulate;
  SensitivityOptions sensitivity;
  SampleOptions sample;
  const CLI::App* scoreCommand = addScoreCommand(app, score);
  addCalibrateCommand(app, calibrate);
  const CLI::App* simulateCommand = addSimulateCommand(app, simulate);
  const CLI::App* sensitivityCommand =
      addSensitivityCommand(app, sensitivity);
  const CLI::App* sampleCommand = addSampleCommand(app, sample);
  identifyProgram(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? exitClean : exitUsage;
  } catch (const RequestError& error) {
    return usageError(error.what());
  }
  try {
    if (*scoreCommand) {
      return runScore(score);
    }
    if (*simulateCommand) {
      return runSimulate(simulate);
    }
    if (*sensitivityCommand) {
      return runSensitivity(sensitivity);
    }
    if (*sampleCommand) {
      return runSample(sample);
    }
    return runCalibrate(calibrate);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", programName);
    return exitInputProblem;
  }
}
