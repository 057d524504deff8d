// tamru-fit: scores of the model against the observed discharge, and
// automatic calibration of its parameters.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "fit/methods.h"
#include "fit/program/commands.h"
#include "fit/program/fit_inputs.h"

namespace {

using tamru::fit::PeriodOptions;

// "FIRST:LAST"; either side may be left out unless bothNeeded.
bool parseRange(const std::string& text, std::optional<std::size_t>& first,
                std::optional<std::size_t>& last, bool bothNeeded) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return false;
  }
  const auto number = [](const std::string& part,
                         std::optional<std::size_t>& value) {
    if (part.empty()) {
      return true;
    }
    if (part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 18) {
      return false;
    }
    value = std::stoull(part);
    return true;
  };
  const std::string head = text.substr(0, colon);
  const std::string tail = text.substr(colon + 1);
  if (bothNeeded && (head.empty() || tail.empty())) {
    return false;
  }
  return number(head, first) && number(tail, last);
}

// Reads the text given to a FIRST:LAST option into first and last. Nothing
// when the option was left out or reads well; else what the usage error
// says.
std::optional<std::string> readRangeOption(const char* option,
                                           const std::string& text,
                                           std::optional<std::size_t>& first,
                                           std::optional<std::size_t>& last,
                                           bool bothNeeded) {
  if (text.empty() || parseRange(text, first, last, bothNeeded)) {
    return std::nullopt;
  }
  return std::string(option) + " needs FIRST:LAST, not \"" + text + "\"";
}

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

void addInputOptions(CLI::App& command, tamru::fit::InputOptions& input) {
  command.add_option("-C,--folder", input.folder,
                     "folder with data.txt (and var.txt, catchment.txt); "
                     "default: the working directory");
  command.add_option("--catchment", input.catchment,
                     "catchment file (area, unitHydrograph); default: "
                     "catchment.txt in the folder if there is one, else the "
                     "built-in 51.47 km² catchment");
}

void addPeriodOptions(CLI::App& command, PeriodOptions& period,
                      std::string& range, const char* what) {
  command
      .add_option("--warmup", period.warmup,
                     std::string("steps before the ") + what +
                          " period; default: 8760 (a year of hours), or half "
                          "the series when it is shorter than two years")
      ->check(wholeNumber);
  command.add_option("--period", range,
                     std::string("the ") + what +
                         " period FIRST:LAST, steps counted from 1 (either "
                         "may be left out); the warm-up is every step before "
                         "FIRST");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamru::fit;
  CLI::App app{
      "tamru-fit: scores of the tamru model against the observed discharge "
      "in data.txt, and automatic calibration of its 14 parameters"};
  app.require_subcommand(1);

  ScoreOptions score;
  std::string scoreRange;
  CLI::App* scoreCommand = app.add_subcommand(
      "score",
      "run the model on data.txt and var.txt and print every score over the "
      "period");
  addInputOptions(*scoreCommand, score.input);
  scoreCommand->add_option("-p,--parameters", score.input.parameters,
                           "parameter file; default: var.txt in the folder");
  addPeriodOptions(*scoreCommand, score.period, scoreRange, "scored");
  scoreCommand->add_flag("--csv", score.csv,
                         "print CSV (period,score,value,undefined because) "
                         "with exact numbers");

  CalibrateOptions calibrate;
  std::string calibrationRange;
  std::string validationRange;
  CLI::App* calibrateCommand = app.add_subcommand(
      "calibrate",
      "search the parameters that optimise an objective over the calibration "
      "period and write them as a parameter file");
  addInputOptions(*calibrateCommand, calibrate.input);
  addPeriodOptions(*calibrateCommand, calibrate.period, calibrationRange,
                   "calibration");
  calibrateCommand->add_option("--validation", validationRange,
                               "a validation period FIRST:LAST (split-sample "
                               "test), scored with the best parameters");
  calibrateCommand
      ->add_option("-o,--objective", calibrate.objective,
                   "nse, kge, kge-prime, log-nse or rmse")
      ->capture_default_str();
  calibrateCommand
      ->add_option("-m,--method", calibrate.method,
                   tamru::fit::methodKeysText())
      ->capture_default_str();
  calibrateCommand->add_option(
      "-b,--bounds", calibrate.input.bounds,
      "bounds file: one line per parameter, NAME LOWER UPPER or NAME VALUE; "
      "default: bounds.txt in the folder if there is one, else the default "
      "bounds");
  calibrateCommand
      ->add_option("--budget", calibrate.budget, "evaluations at most")
      ->check(wholeNumber)
      ->capture_default_str();
  calibrateCommand
      ->add_option("--seed", calibrate.seed,
                   "seed of the search; the same seed gives the same result "
                   "whatever the threads")
      ->check(wholeNumber)
      ->capture_default_str();
  calibrateCommand
      ->add_option("-j,--threads", calibrate.threads,
                   "threads that run the model; default: every core")
      ->check(wholeNumber);
  calibrateCommand->add_option(
      "--output", calibrate.output,
      "where the best parameters go; default: var-calibrated.txt in the "
      "folder");
  calibrateCommand->add_option(
      "--trace", calibrate.trace,
      "write the search trace as CSV (evaluation, value, best so far, "
      "parameters)");
  calibrateCommand->add_option(
      "--checkpoint", calibrate.checkpoint,
      "save the search state to this file after every loop");
  calibrateCommand->add_flag("--resume", calibrate.resume,
                             "continue from the --checkpoint file");
  calibrateCommand->add_flag("-q,--quiet", calibrate.quiet,
                             "no progress on standard error");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? exitClean : exitUsage;
  }
  try {
    if (*scoreCommand) {
      if (const auto problem =
              readRangeOption("--period", scoreRange, score.period.first,
                              score.period.last, false)) {
        return usageError(*problem);
      }
      return runScore(score);
    }
    if (const auto problem = readRangeOption("--period", calibrationRange,
                                             calibrate.period.first,
                                             calibrate.period.last, false)) {
      return usageError(*problem);
    }
    if (const auto problem = readRangeOption("--validation", validationRange,
                                             calibrate.validationFirst,
                                             calibrate.validationLast, true)) {
      return usageError(*problem);
    }
    return runCalibrate(calibrate);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", programName);
    return exitInputProblem;
  }
}
