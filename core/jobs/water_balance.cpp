#include "core/jobs/water_balance.h"

#include <algorithm>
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

// The steps the run takes in one call of the model's compiled loop: at
// most chunkSteps, so that the series of a chunk stay near the core, and
// never across the start or the end of a period, where the balance reads
// the storage.
constexpr std::size_t chunkSteps = 4096;

std::size_t chunkEnd(std::size_t first, const std::vector<Period>& periods,
                     std::size_t steps) {
  std::size_t end = std::min(steps, first + chunkSteps);
  for (const Period& period : periods) {
    if (period.first > first) end = std::min(end, period.first);
    if (period.last + 1 > first) end = std::min(end, period.last + 1);
  }
  return end;
}

// The series of a chunk of steps that the balance adds up, each from the
// chunk's first step.
struct ChunkSeries {
  explicit ChunkSeries(bool snow)
      : evaporation(chunkSteps), rainfall(snow ? chunkSteps : 0),
        snowfall(snow ? chunkSteps : 0) {}
  std::vector<double> evaporation;
  std::vector<double> rainfall;
  std::vector<double> snowfall;
};

// What the catchment receives in step i of the record, the chunk's step
// i - first: the precipitation, or with snow the rain and the corrected
// snowfall.
double received(const ChunkSeries& series, const Record& record,
                std::size_t first, std::size_t i) {
  return record.snow()
             ? series.rainfall[i - first] + series.snowfall[i - first]
             : record.P[i];
}

// Adds the steps first to end - 1 that the run has just given, discharge
// among them, to the balance of period, step by step in their order.
void addSteps(WaterBalance& balance, Period period, std::size_t first,
              std::size_t end, const double* discharge,
              const ChunkSeries& series, const Record& record,
              const Catchment& catchment) {
  const std::size_t from = std::max(first, period.first);
  const std::size_t to = std::min(end, period.last + 1);
  for (std::size_t i = from; i < to; ++i) {
    const double depth = stepDischargeDepth(discharge[i], catchment.area);
    const double precipitation = received(series, record, first, i);
    balance.precipitation += precipitation;
    balance.potentialEvaporation += series.evaporation[i - first];
    balance.simulatedDischarge += depth;
    if (isObservation(record.observed[i])) {
      ++balance.observedSteps;
      balance.observedDischarge +=
          stepDischargeDepth(record.observed[i], catchment.area);
      balance.simulatedOnObserved += depth;
      balance.precipitationOnObserved += precipitation;
    }
  }
}

// Runs the steps first to end - 1 of the record, the discharge into
// discharge and the rest into series.
void runChunk(ModelRun& run, const Record& record, std::size_t first,
              std::size_t end, double* discharge, ChunkSeries& series) {
  ModelSeries out;
  out.discharge = discharge + first;
  out.potentialEvaporation = series.evaporation.data();
  const double* P = record.P + first;
  const double* E0 = record.E0 + first;
  if (record.snow()) {
    out.rainfall = series.rainfall.data();
    out.snowfall = series.snowfall.data();
    const AirTemperature& air = record.air;
    runModel(run, P, E0,
             AirTemperature{air.T + first,
                            air.season ? air.season + first : nullptr},
             end - first, out);
  } else {
    runModel(run, P, E0, end - first, out);
  }
}

ModelRun runOf(const Parameters& par, const Record& record,
               const Catchment& catchment, const SnowParameters& snow) {
  return record.snow() ? ModelRun(par, snow, catchment)
                       : ModelRun(par, catchment);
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
  ModelRun run = runOf(par, record, catchment, snow);
  ChunkSeries series(record.snow());
  for (std::size_t first = 0; first < record.steps;) {
    const std::size_t end = chunkEnd(first, periods, record.steps);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      if (first == periods[p].first) {
        storedBefore[p] = storage(run.state(), record.snow());
      }
    }
    runChunk(run, record, first, end, result.discharge.data(), series);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      addSteps(result.balances[p], periods[p], first, end,
               result.discharge.data(), series, record, catchment);
      if (end == periods[p].last + 1) {
        result.balances[p].storageChange =
            storage(run.state(), record.snow()) - storedBefore[p];
      }
    }
    first = end;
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
