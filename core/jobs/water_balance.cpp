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

// The water the catchment holds; with snow, the pack's too.
double storage(const ModelState& state, bool snow) {
  const double ground = state.W + state.S;
  return snow ? (ground + state.snowSolid) + state.snowLiquid : ground;
}

// What the catchment receives in a step: the precipitation, or with snow
// the rain and the corrected snowfall.
double received(const ModelState& state, const Record& record, std::size_t i) {
  return record.snow() ? state.rainfall + state.snowfall : record.P[i];
}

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

namespace {

void checkInRecord(Period period, const Record& record) {
  if (period.first > period.last || period.last >= record.steps) {
    throw std::invalid_argument(
        "water balance: steps " + std::to_string(period.first + 1) + " to " +
        std::to_string(period.last + 1) + " are not in a series of " +
        std::to_string(record.steps) + " steps");
  }
}

// Adds step i, whose discharge the run has just given, to the balance of a
// period that holds it; stored: the storage before the period's first step.
void addStep(WaterBalance& balance, double& stored, Period period,
             std::size_t i, double discharge, const ModelRun& run,
             const Record& record, const Catchment& catchment) {
  if (i < period.first || i > period.last) return;
  const double depth = stepDischargeDepth(discharge, catchment.area);
  const double precipitation = received(run.state(), record, i);
  balance.precipitation += precipitation;
  balance.potentialEvaporation += run.state().potentialEvaporation;
  balance.simulatedDischarge += depth;
  if (isObservation(record.observed[i])) {
    ++balance.observedSteps;
    balance.observedDischarge +=
        stepDischargeDepth(record.observed[i], catchment.area);
    balance.simulatedOnObserved += depth;
    balance.precipitationOnObserved += precipitation;
  }
  if (i == period.last) {
    balance.storageChange = storage(run.state(), record.snow()) - stored;
  }
}

}  // namespace

std::string storageContents(const WaterBalance& balance) {
  const std::string ground = "tension and free water";
  return balance.snow ? ground + " and the snowpack" : ground;
}

BalancedRun runWithBalances(const Parameters& par, const Record& record,
                            const Catchment& catchment,
                            const std::vector<Period>& periods,
                            const SnowParameters& snow) {
  for (const Period& period : periods) checkInRecord(period, record);
  BalancedRun result{std::vector<double>(record.steps),
                     std::vector<WaterBalance>(periods.size())};
  std::vector<double> storedBefore(periods.size(), 0.0);
  for (std::size_t p = 0; p < periods.size(); ++p) {
    result.balances[p].steps = periods[p].last - periods[p].first + 1;
    result.balances[p].snow = record.snow();
  }
  ModelRun run(par, snow, catchment);
  for (std::size_t i = 0; i < record.steps; ++i) {
    for (std::size_t p = 0; p < periods.size(); ++p) {
      if (i == periods[p].first) {
        storedBefore[p] = storage(run.state(), record.snow());
      }
    }
    result.discharge[i] =
        run.advance(stepForcing(record.P, record.E0, record.air, i));
    for (std::size_t p = 0; p < periods.size(); ++p) {
      addStep(result.balances[p], storedBefore[p], periods[p], i,
              result.discharge[i], run, record, catchment);
    }
  }
  return result;
}

WaterBalance waterBalance(const Parameters& par, const Record& record,
                          const Catchment& catchment, Period period,
                          const SnowParameters& snow) {
  return runWithBalances(par, record, catchment, {period}, snow).balances[0];
}

}  // namespace fit
}  // namespace tamru
