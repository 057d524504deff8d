#include "core/jobs/score_job.h"

#include "core/jobs/request_checks.h"

namespace tamru {
namespace fit {

PeriodScores scorePeriod(const std::vector<double>& discharge,
                         const ScoreRequest& request) {
  const Record& record = request.record;
  const Scorer scorer(record.observed, record.steps, request.period);
  return {request.period, scorer.scores(discharge.data()),
          waterBalance(request.parameters, record, request.catchment,
                       request.period)};
}

PeriodScores scoreParameters(const ScoreRequest& request) {
  checkForcing(request.record);
  checkCatchment(request.catchment);
  checkPeriod(request.period, request.record.steps, "the scored period");
  return scorePeriod(
      simulateRecord(request.parameters, request.record, request.catchment),
      request);
}

}  // namespace fit
}  // namespace tamru
