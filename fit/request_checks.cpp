#include "fit/request_checks.h"

#include <cmath>
#include <string>
#include <vector>

#include "fit/text_fields.h"

namespace tamru {
namespace fit {

namespace {

void checkCount(const char* what, std::uint64_t count, std::uint64_t most) {
  if (count == 0 || count > most) {
    throw RequestError(std::string(what) + " must be from 1 to " +
                       std::to_string(most) + ", not " +
                       std::to_string(count));
  }
}

void checkDepths(const char* what, const double* values, std::size_t steps) {
  for (std::size_t k = 0; k < steps; ++k) {
    if (!(values[k] >= 0) || std::isinf(values[k])) {
      throw RequestError(std::string(what) + " of step " +
                         std::to_string(k + 1) + " is " +
                         shortestText(values[k]) +
                         ": it must be a finite depth, 0 or more");
    }
  }
}

// The score an objective is the distance of.
const Score& scoreOf(const ScoreReport& report, Objective objective) {
  switch (objective) {
    case Objective::nse:
      return report.nse;
    case Objective::kge:
      return report.kge.kge;
    case Objective::kgePrime:
      return report.kge.kgePrime;
    case Objective::logNse:
      return report.logFlows.nse;
    case Objective::rmse:
      break;
  }
  return report.rmse;
}

// A simulation every score can take (finite, positive, not constant): what
// still leaves the objective undefined comes from the observations alone.
std::vector<double> rampOver(Period period) {
  std::vector<double> ramp(period.last + 1, 1.0);
  for (std::size_t k = period.first; k <= period.last; ++k) {
    ramp[k] = 1.0 + static_cast<double>(k - period.first);
  }
  return ramp;
}

}  // namespace

void checkThreadCount(std::uint64_t threads) {
  checkCount("the number of threads", threads, maxThreads);
}

void checkBudget(std::uint64_t budget) {
  checkCount("the budget", budget, maxBudget);
}

void checkForcing(const Record& record) {
  checkDepths("the precipitation", record.P, record.steps);
  checkDepths("the evaporation", record.E0, record.steps);
}

void checkCalibrationProblem(const CalibrationProblem& problem) {
  const Scorer& scorer = problem.scorer();
  if (scorer.presentObservations() == 0) {
    throw RequestError("the calibration period has no observed discharge");
  }
  if (problem.dimension() == 0) {
    throw RequestError("every parameter is fixed: nothing to search");
  }
  const ScoreReport report = scorer.scores(rampOver(scorer.period()).data());
  const Score& score = scoreOf(report, problem.objective());
  if (!score.defined) {
    throw RequestError(std::string("the objective ") +
                       objectiveName(problem.objective()) +
                       " is undefined for every parameter set over the "
                       "calibration period: " +
                       score.reason);
  }
}

}  // namespace fit
}  // namespace tamru
