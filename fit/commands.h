#pragma once
// The subcommands of tamru-fit and what the command line gives them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/analyses/dream_zs.h"
#include "core/analyses/sensitivity_methods.h"
#include "core/searches/methods.h"
#include "core/tables/likelihoods.h"
#include "core/tables/objectives.h"

namespace tamru {
namespace fit {

// Exit statuses.
constexpr int exitClean = 0;
constexpr int exitInputProblem = 1;  // an input file could not be read well
constexpr int exitUsage = 2;         // options, bounds or periods unusable

// A scored period as given: FIRST:LAST in steps counted from 1 or an ISO
// 8601 interval, or the warm-up before it in steps or as a duration (see
// core/scores/time_periods.h). Empty: not given.
struct PeriodOptions {
  std::string warmup;
  std::string range;
};

// Files given by options; empty: the folder's (see folderFiles).
struct InputOptions {
  std::string folder;      // empty: the working directory
  std::string catchment;   // empty: catchment.txt in the folder, if any
  std::string parameters;  // empty: var.txt in the folder
  std::string bounds;      // empty: bounds.txt in the folder, if any
  std::string forcing;     // empty: data.txt in the folder
  std::string start;       // empty: data.txt's steps have no dates
  std::string columns;     // empty: time,P,E,Q
  // Potential evaporation computed from T (see
  // core/jobs/potential_evaporation_input.h); pet empty: none.
  std::string pet;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string utcOffset;
  bool snow = false;       // the snow routine before the model
};

// The flag of score and calibrate that reports every score, not only the
// headline ones; the headline report names it.
constexpr const char* allScoresFlag = "--all";

struct ScoreOptions {
  InputOptions input;
  PeriodOptions period;
  bool csv = false;
  bool all = false;  // every score, not only the headline ones
};

struct CalibrateOptions {
  InputOptions input;
  std::string objective = objectiveName(defaultObjective);
  std::string method = methodKey(defaultMethod);
  PeriodOptions period;
  std::string validation;  // empty: none; FIRST:LAST or dates
  std::uint64_t budget = defaultBudget;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> threads;  // none: every core
  std::string output;       // empty: var-calibrated.txt in the folder
  std::string trace;        // empty: no trace
  std::string checkpoint;   // empty: none
  bool resume = false;
  bool quiet = false;
  bool all = false;  // every score, not only the headline ones
};

// What `simulate` writes: the series of a forcing run with a parameter
// file, as CSV or NetCDF, and on request the state after its last step.
struct SimulateOptions {
  InputOptions input;
  std::string output;      // required; .nc or .nc4: NetCDF, else CSV
  std::string series;      // besides discharge, e.g. "interflow,free_water"
  std::string initialState;  // empty: the parameters' initial moisture
  std::string saveState;     // empty: the state after the run is not saved
};

// What `sensitivity` analyses and where its tables go.
struct SensitivityOptions {
  InputOptions input;
  PeriodOptions period;
  std::string method = sensitivityMethodRow(defaultSensitivityMethod).key;
  std::string scores = objectiveName(defaultObjective);  // "nse,kge"
  std::string windows;  // empty: the period whole
  std::uint64_t samples = defaultSobolSamples;
  bool secondOrder = false;
  std::uint64_t trajectories = defaultMorrisTrajectories;
  std::uint64_t levels = defaultMorrisLevels;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> threads;  // none: every core
  std::string table;   // CSV of the indices; empty: none
  std::string pairs;   // CSV of the second-order indices; empty: none
  std::string output;  // NetCDF of every index; empty: none
  bool quiet = false;
};

// What `sample` samples and where its draws and band go.
struct SampleOptions {
  InputOptions input;
  PeriodOptions period;
  std::string validation;  // empty: none
  std::string likelihood = likelihoodKey(defaultLikelihood);
  std::uint64_t chains = defaultChains;
  double rhat = defaultRhatLimit;
  std::uint64_t budget = defaultBudget;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> threads;  // none: every core
  std::string draws;  // CSV of every draw; empty: none
  std::string band;   // CSV of the predictive band; empty: none
  std::string output;  // NetCDF of the draws after burn-in; empty: none
  std::string checkpoint;  // empty: none
  bool resume = false;
  bool quiet = false;
};

int runScore(const ScoreOptions& options);
int runSample(const SampleOptions& options);
int runSensitivity(const SensitivityOptions& options);
int runCalibrate(const CalibrateOptions& options);
int runSimulate(const SimulateOptions& options);

}  // namespace fit
}  // namespace tamru
