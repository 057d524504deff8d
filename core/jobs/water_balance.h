#pragma once
// The water balance of a period, the first check a hydrologist makes of a
// simulation: how much rain fell, how much the atmosphere could take, how
// much left as discharge, observed and simulated, and how much the
// catchment stored. Depths in mm over the catchment.

#include <cstddef>
#include <string>
#include <vector>

#include "core/searches/calibration.h"
#include "core/scores/period.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

struct WaterBalance {
  std::size_t steps = 0;            // of the period
  std::size_t observedSteps = 0;    // those with an observation
  // Every step of the period; with snow, the rain and the corrected
  // snowfall, what the catchment receives.
  double precipitation = 0;
  double potentialEvaporation = 0;  // the model's demand on the store
  double simulatedDischarge = 0;    // every step of the period
  // Tension water and free water (and with snow the pack's solid and
  // liquid water) after the last step of the period minus before its
  // first.
  double storageChange = 0;
  // Whether the run had the snow routine, whose pack the storage holds.
  bool snow = false;
  // Over the steps with an observation only, so that they compare.
  double observedDischarge = 0;
  double simulatedOnObserved = 0;
  double precipitationOnObserved = 0;

  std::size_t missingObservations() const { return steps - observedSteps; }
  // Discharge / precipitation: NaN or infinite without precipitation.
  double simulatedRunoffRatio() const;
  double observedRunoffRatio() const;  // on the observed steps
  double simulatedRunoffRatioOnObserved() const;
};

// What the storage of a balance holds, as every door names it: "tension
// and free water", with snow "and the snowpack" after.
std::string storageContents(const WaterBalance& balance);

// m3/s through the outlet for one step, as mm over a catchment of area km².
double stepDischargeDepth(double discharge, double area);

// One run of a record: the discharge of every step and the water balance
// of each period asked for, added up as the run goes, so that scoring a
// period never runs the model twice.
struct BalancedRun {
  std::vector<double> discharge;       // m³/s, one a step of the record
  std::vector<WaterBalance> balances;  // in the order of the periods
};

// Runs the model with par once over the whole record, through the snow
// routine with snow when the record has air temperatures. Throws
// std::invalid_argument when a period does not lie in the record.
BalancedRun runWithBalances(const Parameters& par, const Record& record,
                            const Catchment& catchment,
                            const std::vector<Period>& periods,
                            const SnowParameters& snow = {});

// The water balance of one period, from runWithBalances.
WaterBalance waterBalance(const Parameters& par, const Record& record,
                          const Catchment& catchment, Period period,
                          const SnowParameters& snow = {});

}  // namespace fit
}  // namespace tamru
