#pragma once
// Everything one run of the catchment model holds: parameters, the step's
// forcing, the storages carried from step to step, the derived capacities,
// the values of the current step and the routing memory.

#include <array>
#include <cstddef>
#include <vector>

#include "model/catchment.h"
#include "model/power_memo.h"

namespace tamru {

constexpr double timeStep = 1.0;  // h

constexpr std::size_t parameterCount = 14;
using Parameters = std::array<double, parameterCount>;

struct ModelState {
  // Every value 0; the unit-hydrograph memory as long as the catchment's
  // unit hydrograph.
  // Keeps a reference to catchment, which must outlive the state.
  explicit ModelState(const Catchment& catchment = builtInCatchment());
  explicit ModelState(Catchment&& catchment) = delete;

  const Catchment* catchment;

  // The parameters in the order of the parameter file.
  Parameters par{};
  double imperviousFraction() const { return par[0]; }
  double initialMoistureRatio() const { return par[1]; }
  double upperTensionCapacity() const { return par[2]; }
  double lowerTensionCapacity() const { return par[3]; }
  double deepTensionCapacity() const { return par[4]; }
  double tensionCurveExponent() const { return par[5]; }
  double evaporationFactor() const { return par[6]; }
  double deepEvaporationFactor() const { return par[7]; }
  double freeWaterCapacity() const { return par[8]; }
  double freeWaterCurveExponent() const { return par[9]; }
  double interflowOutflowRate() const { return par[10]; }
  double groundwaterOutflowRate() const { return par[11]; }
  double groundwaterRecession() const { return par[12]; }
  double interflowRecession() const { return par[13]; }

  // Forcing of the current step.
  double P = 0;
  double E0 = 0;

  // Tension water held in each layer, carried from step to step.
  double upperTension = 0;
  double lowerTension = 0;
  double deepTension = 0;

  // Derived once from the parameters.
  double tensionCapacity = 0;
  double peakTensionCapacity = 0;
  double peakFreeWaterCapacity = 0;

  // The last power computed at each place the stages raise to one, reused
  // when a step repeats its arguments.
  struct Powers {
    PowerMemo tensionOrdinate;
    PowerMemo unfilledTension;
    PowerMemo freeWaterOrdinate;
    PowerMemo unfilledFreeWater;
    PowerMemo runoffShare;
  };
  Powers powers;

  // Total tension water and free water at the start of the current step,
  // and after it (written by the stages, carried over by the step).
  double W = 0;
  double S = 0;
  double nextW = 0;
  double nextS = 0;

  // Values of the current step. lowerEvaporation and deepEvaporation keep
  // the previous step's values when no evaporation test can decide (NaN).
  double potentialEvaporation = 0;
  double upperEvaporation = 0;
  double lowerEvaporation = 0;
  double deepEvaporation = 0;
  double actualEvaporation = 0;
  double netRainfall = 0;
  double freeWaterOrdinate = 0;

  // Runoff depths of the current step. Runoff separation may write none of
  // RIMP to RG and nextS (a NaN net rainfall); they are then 0.
  double R = 0;
  double RIMP = 0;
  double FR = 0;
  double RS = 0;
  double RSS = 0;
  double RG = 0;

  // Discharges of the current step at the outlet.
  double Qrs = 0;
  double Qrss = 0;
  double Qrg = 0;

  // Routing memory: surfaceResponse[(head + j) mod length] holds what the
  // steps so far add to the surface discharge j steps from now.
  std::vector<double> surfaceResponse;
  std::size_t head = 0;
  bool firstStep = true;
};

// Sets the layer storages, W, S and the derived capacities from par.
void deriveInitialState(ModelState& state);

}  // namespace tamru
