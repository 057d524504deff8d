#include "core/jobs/water_balance.h"

#include <stdexcept>
#include <string>

#include "core/scores/scores.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {

namespace {

constexpr double secondsPerHour = 3600;
// A m³ spread over a km² is 1e-6 m, 1e-3 mm.
constexpr double m3PerKm2InMm = 1000;

double storage(const ModelState& state) { return state.W + state.S; }

}  // namespace

double WaterBalance::simulatedRunoffRatio() const {
  return simulatedDischarge / precipitation;
}

double WaterBalance::observedRunoffRatio() const {
  return observedDischarge / precipitationOnObserved;
}

double WaterBalance::simulatedRunoffRatioOnObserved() const {
  return simulatedOnObserved / precipitationOnObserved;
}

double stepDischargeDepth(double discharge, double area) {
  return discharge * (timeStep * secondsPerHour) / (area * m3PerKm2InMm);
}

WaterBalance waterBalance(const Parameters& par, const Record& record,
                          const Catchment& catchment, Period period) {
  if (period.first > period.last || period.last >= record.steps) {
    throw std::invalid_argument(
        "water balance: steps " + std::to_string(period.first + 1) + " to " +
        std::to_string(period.last + 1) + " are not in a series of " +
        std::to_string(record.steps) + " steps");
  }
  WaterBalance balance;
  balance.steps = period.last - period.first + 1;
  ModelRun run(par, catchment);
  double storedBefore = 0;
  for (std::size_t i = 0; i <= period.last; ++i) {
    if (i == period.first) storedBefore = storage(run.state());
    const double discharge = run.advance(record.P[i], record.E0[i]);
    if (i < period.first) continue;
    const double depth = stepDischargeDepth(discharge, catchment.area);
    balance.precipitation += record.P[i];
    balance.potentialEvaporation += run.state().potentialEvaporation;
    balance.simulatedDischarge += depth;
    if (isObservation(record.observed[i])) {
      ++balance.observedSteps;
      balance.observedDischarge +=
          stepDischargeDepth(record.observed[i], catchment.area);
      balance.simulatedOnObserved += depth;
      balance.precipitationOnObserved += record.P[i];
    }
  }
  balance.storageChange = storage(run.state()) - storedBefore;
  return balance;
}

}  // namespace fit
}  // namespace tamru
