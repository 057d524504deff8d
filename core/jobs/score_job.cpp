#include "core/jobs/score_job.h"

#include "core/jobs/request_checks.h"

namespace tamru {
namespace fit {

PeriodScores scorePeriod(const Record& record,
                         const std::vector<double>& discharge,
                         const WaterBalance& balance, Period period) {
  const Scorer scorer(record.observed, record.steps, period);
  return {period, scorer.scores(discharge.data()), balance};
}

PeriodScores scoreParameters(const ScoreRequest& request) {
  checkForcing(request.record);
  checkCatchment(request.catchment);
  checkParameters(request.parameters, "the parameters");
  checkSnowRun(request.record, request.snow, "the snow parameters",
               request.start);
  checkPeriod(request.period, request.record.steps, "the scored period");
  const BalancedRun run =
      runWithBalances(request.parameters, request.record, request.catchment,
                      {request.period}, request.snow);
  return scorePeriod(request.record, run.discharge, run.balances[0],
                     request.period);
}

}  // namespace fit
}  // namespace tamru
