#include "core/jobs/request_checks.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/tables/text_fields.h"
#include "formats/forcing_file.h"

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
  if (const auto problem = depthsProblem(what, values, steps)) {
    throw RequestError(*problem);
  }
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
  checkDepths("precipitation", record.P, record.steps);
  checkDepths("evaporation", record.E0, record.steps);
}

void checkPeriod(Period period, std::size_t steps, const char* name) {
  if (period.first > period.last || period.last >= steps) {
    throw RequestError(std::string(name) + ", steps " +
                       std::to_string(period.first + 1) + " to " +
                       std::to_string(period.last + 1) +
                       ", does not lie in the series of " +
                       std::to_string(steps) + " steps");
  }
}

void checkCatchment(const Catchment& catchment) {
  if (!(catchment.area > 0) || std::isinf(catchment.area)) {
    throw RequestError("the catchment's area is " +
                       shortestText(catchment.area) +
                       " km²: it must be finite and above 0");
  }
  if (catchment.unitHydrograph.empty()) {
    throw RequestError("the catchment's unit hydrograph has no ordinate");
  }
  for (std::size_t k = 0; k < catchment.unitHydrograph.size(); ++k) {
    if (!std::isfinite(catchment.unitHydrograph[k])) {
      throw RequestError("ordinate " + std::to_string(k + 1) +
                         " of the catchment's unit hydrograph is " +
                         shortestText(catchment.unitHydrograph[k]) +
                         ": it must be finite");
    }
  }
}

void checkBounds(const Bounds& bounds) {
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    if (!(bounds[k].lower <= bounds[k].upper)) {
      throw RequestError(std::string("the lower bound of ") +
                         parameterTable()[k].fileName +
                         " is above its upper bound");
    }
  }
  checkBoundsInDomain(bounds, "the bounds");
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
  const ObjectiveRow& row = objectiveRow(problem.objective());
  const Score& score = report.score(row.statistic, row.flows);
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
