#pragma once
// Scoring one parameter set: the model run over a forcing, its scores
// against the observed discharge over a period and the period's water
// balance. Every door that scores (tamru-fit score, the Python package)
// hands a request to scoreParameters and presents its result.

#include <optional>
#include <vector>

#include "formats/time_point.h"
#include "core/searches/calibration.h"
#include "core/scores/period.h"
#include "core/scores/scores.h"
#include "core/jobs/water_balance.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

struct ScoreRequest {
  Record record;  // forcing and observations, one value a step
  Catchment catchment;
  Parameters parameters;
  Period period;  // the scored steps, 0-based
  // The snow routine's, read when the record has air temperatures.
  SnowParameters snow{};
  // The time of the first step, which names a faulty step's time.
  std::optional<TimePoint> start;
};

// What a period of a run gives: its scores and its water balance.
struct PeriodScores {
  Period period;
  ScoreReport report;
  WaterBalance balance;
};

// The scores over period of discharge (a run of the record from its first
// step) against the record's observations, with the run's water balance
// of that period.
PeriodScores scorePeriod(const Record& record,
                         const std::vector<double>& discharge,
                         const WaterBalance& balance, Period period);

// Checks the request (forcing depths and, with snow, air temperatures,
// catchment, parameters in their domains, period in the series) and scores its parameters from one run of
// the model. Throws RequestError naming the problem.
PeriodScores scoreParameters(const ScoreRequest& request);

}  // namespace fit
}  // namespace tamru
