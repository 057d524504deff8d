#pragma once
// One step of the model for a block of runs side by side. Each run (a lane)
// goes through the same phases, in the same order, as it would alone; the
// phases end where a power is needed, and the lanes compute their powers
// together between phases, so that a lane's power does not wait for
// another's. Between the powers, each phase is one loop over the lanes on
// the vector units. A lane's values do not depend on the other lanes.

#include <cstddef>

#include "model/model_state.h"

namespace tamru {

// The lanes a batch block holds: the vector units take 8 doubles at once,
// and more lanes overlap more powers, until the block no longer stays near
// the core (measured: bench/batch_bench).
constexpr std::size_t batchLanes = 16;
static_assert((batchLanes & (batchLanes - 1)) == 0,
              "a block steps through a power of two of its lanes");
using BatchState = LaneState<batchLanes>;

// The forcing of one step, the same for every lane: precipitation P and
// pan evaporation E0 (mm), and for a step with snow the air temperature T
// (°C) and the seasonal sine of the degree-day factor (seasonalMeltSine,
// 0 when the dates are unknown).
struct StepForcing {
  double P;
  double E0;
  bool snow = false;
  double T = 0;
  double season = 0;
};

// Runs the next step with precipitation P and pan evaporation E0 (mm) in
// every lane; afterwards totalFlow(state, k) is lane k's outlet discharge,
// and W and S are carried into the next step.
void advanceLanes(ModelState& state, double P, double E0);
void advanceLanes(BatchState& state, double P, double E0);
// The same, through the snow routine first when forcing.snow holds; the
// pack is carried into the next step too.
void advanceLanes(ModelState& state, const StepForcing& forcing);
void advanceLanes(BatchState& state, const StepForcing& forcing);

struct AirTemperature;
struct ModelSeries;

// Runs n steps of a single run with precipitation P[i] and pan evaporation
// E0[i], through the snow routine in the air air when air.T is set,
// filling the series asked for in out: the steps of one call share one
// compiled loop, with the state held in registers from step to step.
void advanceLanes(ModelState& state, const double* P, const double* E0,
                  const AirTemperature& air, std::size_t n,
                  const ModelSeries& out);

}  // namespace tamru
