#include "core/jobs/calibration_job.h"

#include <chrono>
#include <limits>

#include "core/jobs/fingerprint.h"
#include "core/jobs/request_checks.h"
#include "core/searches/worker_pool.h"

namespace tamru {
namespace fit {

namespace {

void checkRequest(const CalibrationRequest& request) {
  checkBudget(request.settings.budget);
  if (request.threads) {
    checkThreadCount(*request.threads);
  }
  checkBoxJobData(request.record, request.start, request.catchment,
                  request.bounds, request.calibration, request.validation,
                  "calibration");
}

std::vector<std::size_t> searchedParameters(const Bounds& bounds,
                                            bool snow) {
  std::vector<std::size_t> searched;
  for (std::size_t k = 0; k < parametersOfRun(snow); ++k) {
    if (!bounds[k].fixed()) {
      searched.push_back(k);
    }
  }
  return searched;
}

// The best parameters' scores over both periods, from one run of the
// record.
void scoreBest(const CalibrationRequest& request, CalibrationResult& result) {
  std::vector<Period> periods{request.calibration};
  if (request.validation) {
    periods.push_back(*request.validation);
  }
  BalancedRun run = runWithBalances(*result.best, request.record,
                                    request.catchment, periods,
                                    result.bestSnow);
  result.simulated = std::move(run.discharge);
  result.calibration = scorePeriod(request.record, result.simulated,
                                   run.balances[0], request.calibration);
  if (request.validation) {
    result.validation = scorePeriod(request.record, result.simulated,
                                    run.balances[1], *request.validation);
  }
  result.atBounds =
      parametersAtBounds(request.bounds, *result.best,
                         request.record.snow() ? &result.bestSnow : nullptr);
}

Provenance provenanceOf(const CalibrationRequest& request,
                        const CalibrationResult& result,
                        std::chrono::system_clock::time_point start) {
  Provenance provenance;
  provenance.method = methodKey(request.settings.method);
  provenance.objective = objectiveName(request.objective);
  provenance.seed = request.settings.seed;
  provenance.budget = request.settings.budget;
  provenance.calibration = request.calibration;
  provenance.validation = request.validation;
  provenance.firstStepTime = request.start;
  provenance.bounds = request.bounds;
  provenance.snow = request.record.snow();
  provenance.evaluations = result.search.evaluations;
  provenance.stopReason = describe(result.search.reason);
  provenance.bestValue = result.bestScore;
  provenance.atBounds = result.atBounds;
  provenance.start = start;
  provenance.forcingFingerprint = forcingFingerprint(request.record).text();
  provenance.catchmentFingerprint =
      catchmentFingerprint(request.catchment).text();
  return provenance;
}

}  // namespace

void startWorkers(std::optional<WorkerPool>& pool,
                  std::optional<std::uint64_t> threads) {
  try {
    pool.emplace(threads.value_or(0));
  } catch (const std::system_error& error) {
    throw ThreadStartError(error, threads.value_or(0));
  }
}

CalibrationResult calibrate(const CalibrationRequest& request,
                            const Observer& observer,
                            const Checkpoint* resume) {
  checkRequest(request);
  std::optional<WorkerPool> pool;
  startWorkers(pool, request.threads);
  CalibrationProblem problem(request.record, request.catchment, request.bounds,
                             request.calibration, request.objective, *pool);
  checkCalibrationProblem(problem);

  CalibrationResult result;
  const auto start = std::chrono::system_clock::now();
  const auto clock = std::chrono::steady_clock::now();
  result.search = search(problem, request.settings, observer, resume);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock)
          .count();
  result.threads = pool->threads();
  result.bestScore =
      scoreFromObjective(request.objective, result.search.bestValue);
  result.searched =
      searchedParameters(request.bounds, request.record.snow());
  if (!result.search.best.empty()) {
    result.best = problem.parametersOf(result.search.best);
    result.bestSnow = problem.snowParametersOf(result.search.best);
  }
  if (result.search.bestValue < std::numeric_limits<double>::infinity()) {
    scoreBest(request, result);
  }
  result.provenance = provenanceOf(request, result, start);
  return result;
}

}  // namespace fit
}  // namespace tamru
