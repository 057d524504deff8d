#include "model/model_step.h"

#include <cstring>
#include <utility>

#include "model/flow_routing.h"
#include "model/model_run.h"
#include "model/runoff_generation.h"
#include "model/runoff_separation.h"
#include "model/snow_routine.h"

namespace tamru {

namespace {

template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void carryStorages(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    s.W[k] = s.nextW[k];
    s.S[k] = s.nextS[k];
  }
}

// Every lane receives the step's precipitation, or what its snow routine
// lets through.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void receivePrecipitation(LaneState<N>& s,
                                          const StepForcing& f) {
  if (f.snow) {
    runSnowRoutine<N, A>(s, f.P, f.T, f.season);
  } else {
    for (std::size_t k = 0; k < A; ++k) s.P[k] = f.P;
  }
}

template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void advance(LaneState<N>& s, const StepForcing& f) {
  static_assert(A <= N, "a step goes through the block's lanes only");
  receivePrecipitation<N, A>(s, f);
  s.E0 = f.E0;
  generateRunoff<N, A>(s);
  separateRunoff<N, A>(s);
  routeStep<N, A>(s);
  carryStorages<N, A>(s);
}

// Steps through the narrowest power of two of lanes, at most A, that holds
// the block's runs: a group of a few runs does not pay for the arithmetic
// of a full block's spare lanes.
template <std::size_t A>
TAMRU_LANE_LOOP void advanceNarrowest(BatchState& s, const StepForcing& f) {
  if constexpr (A == 1) {
    advance<batchLanes, 1>(s, f);
  } else if (s.count <= A / 2) {
    advanceNarrowest<A / 2>(s, f);
  } else {
    advance<batchLanes, A>(s, f);
  }
}

}  // namespace

// Compiled for the widest vector unit the processor has, chosen when the
// program starts (on x86-64; see lanes/lane_values.h). A fused multiply-add
// rounds once where a product and a sum round twice: the build never
// contracts one from the formulas (-ffp-contract=off); only the library's
// powers ask for them, as the C library's pow computes with them.
TAMRU_FOR_EACH_VECTOR_UNIT void advanceLanes(ModelState& state,
                                             const StepForcing& forcing) {
  advance(state, forcing);
}

TAMRU_FOR_EACH_VECTOR_UNIT void advanceLanes(BatchState& state,
                                             const StepForcing& forcing) {
  advanceNarrowest<batchLanes>(state, forcing);
}

void advanceLanes(ModelState& state, double P, double E0) {
  advanceLanes(state, StepForcing{P, E0});
}

void advanceLanes(BatchState& state, double P, double E0) {
  advanceLanes(state, StepForcing{P, E0});
}

namespace {

// Writes step i of every series out asks for. out is the caller's struct
// copied into the loop's own: a write to a series then cannot change
// which series are asked for, and the tests load nothing again.
TAMRU_LANE_LOOP void writeSeries(const ModelSeries& out, const ModelState& s,
                                 std::size_t i) {
  if (out.discharge) out.discharge[i] = totalFlow(s);
  if (out.surfaceFlow) out.surfaceFlow[i] = s.Qrs;
  if (out.interflow) out.interflow[i] = s.Qrss;
  if (out.groundwaterFlow) out.groundwaterFlow[i] = s.Qrg;
  if (out.tensionWater) out.tensionWater[i] = s.W;
  if (out.freeWater) out.freeWater[i] = s.S;
  if (out.potentialEvaporation) {
    out.potentialEvaporation[i] = s.potentialEvaporation;
  }
  if (out.snowpack) out.snowpack[i] = s.snowSolid + s.snowLiquid;
  if (out.rainfall) out.rainfall[i] = s.rainfall;
  if (out.snowfall) out.snowfall[i] = s.snowfall;
  if (out.melt) out.melt[i] = s.melt;
}

// Whether out asks for the discharge alone, or for nothing: what a
// calibration, an ensemble and most simulations ask for.
bool asksDischargeAtMost(ModelSeries out) {
  out.discharge = nullptr;
  const ModelSeries none;
  return std::memcmp(&out, &none, sizeof out) == 0;
}

// The forcing of step i; without snow, the compiler knows that no step
// runs the snow routine.
template <bool snow>
TAMRU_LANE_LOOP StepForcing forcingOf(const double* P, const double* E0,
                                      const AirTemperature& air,
                                      std::size_t i) {
  if constexpr (snow) {
    return stepForcing(P, E0, air, i);
  } else {
    return StepForcing{P[i], E0[i]};
  }
}

// The steps go through a copy of the state that nothing else can reach, so
// the compiler keeps its values in registers across the steps; through the
// caller's reference, a write to a series might change any of them, and
// each would be stored and loaded again every step. The first step of a
// run routes its reservoirs apart (routeLinearReservoir): run on its own,
// it leaves the loop steps that the compiler knows are not the first.
template <bool snow, class Write>
TAMRU_LANE_LOOP void advanceSteps(ModelState& state, const double* P,
                                  const double* E0, const AirTemperature& air,
                                  std::size_t n, Write write) {
  if (n == 0) return;
  ModelState s = state;
  std::size_t i = 0;
  if (s.firstStep) {
    advance(s, forcingOf<snow>(P, E0, air, 0));
    write(s, 0);
    i = 1;
  }
  s.firstStep = false;
  for (; i < n; ++i) {
    advance(s, forcingOf<snow>(P, E0, air, i));
    write(s, i);
  }
  state = std::move(s);
}

template <bool snow>
TAMRU_LANE_LOOP void advanceWithSeries(ModelState& state, const double* P,
                                       const double* E0,
                                       const AirTemperature& air,
                                       std::size_t n, const ModelSeries& out) {
  if (asksDischargeAtMost(out)) {
    double* const discharge = out.discharge;
    advanceSteps<snow>(state, P, E0, air, n,
                       [discharge](const ModelState& s, std::size_t i) {
                         if (discharge) discharge[i] = totalFlow(s);
                       });
  } else {
    advanceSteps<snow>(state, P, E0, air, n,
                       [series = out](const ModelState& s, std::size_t i) {
                         writeSeries(series, s, i);
                       });
  }
}

}  // namespace

TAMRU_FOR_EACH_VECTOR_UNIT void advanceLanes(ModelState& state,
                                             const double* P, const double* E0,
                                             const AirTemperature& air,
                                             std::size_t n,
                                             const ModelSeries& out) {
  if (air.T) {
    advanceWithSeries<true>(state, P, E0, air, n, out);
  } else {
    advanceWithSeries<false>(state, P, E0, air, n, out);
  }
}

}  // namespace tamru
