#pragma once
// The subcommands of tamru-fit and what the command line gives them.

#include <cstdint>
#include <optional>
#include <string>

#include "fit/methods.h"

namespace tamru {
namespace fit {

// Exit statuses.
constexpr int exitClean = 0;
constexpr int exitInputProblem = 1;  // an input file could not be read well
constexpr int exitUsage = 2;         // options, bounds or periods unusable

// A scored period as given: first and last step counted from 1, or the
// warm-up before it.
struct PeriodOptions {
  std::optional<std::size_t> warmup;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
};

// Files given by options; empty: the folder's (see folderFiles).
struct InputOptions {
  std::string folder;      // empty: the working directory
  std::string catchment;   // empty: catchment.txt in the folder, if any
  std::string parameters;  // empty: var.txt in the folder
  std::string bounds;      // empty: bounds.txt in the folder, if any
};

struct ScoreOptions {
  InputOptions input;
  PeriodOptions period;
  bool csv = false;
};

struct CalibrateOptions {
  InputOptions input;
  std::string objective = "kge";
  std::string method = describe(defaultMethod);
  PeriodOptions period;
  std::optional<std::size_t> validationFirst;
  std::optional<std::size_t> validationLast;
  std::uint64_t budget = defaultBudget;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> threads;  // none: every core
  std::string output;       // empty: var-calibrated.txt in the folder
  std::string trace;        // empty: no trace
  std::string checkpoint;   // empty: none
  bool resume = false;
  bool quiet = false;
};

int runScore(const ScoreOptions& options);
int runCalibrate(const CalibrateOptions& options);

}  // namespace fit
}  // namespace tamru
