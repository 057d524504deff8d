#include "model/model_step.h"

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

// The steps go through a copy of the state that nothing else can reach, so
// the compiler keeps its values in registers across the steps; through the
// caller's reference, a write to a series might change any of them, and
// each would be stored and loaded again every step.
TAMRU_FOR_EACH_VECTOR_UNIT void advanceLanes(ModelState& state,
                                             const double* P, const double* E0,
                                             std::size_t n,
                                             const ModelSeries& out) {
  ModelState s = state;
  for (std::size_t i = 0; i < n; ++i) {
    advance(s, StepForcing{P[i], E0[i]});
    if (out.discharge) out.discharge[i] = totalFlow(s);
    if (out.surfaceFlow) out.surfaceFlow[i] = s.Qrs;
    if (out.interflow) out.interflow[i] = s.Qrss;
    if (out.groundwaterFlow) out.groundwaterFlow[i] = s.Qrg;
    if (out.tensionWater) out.tensionWater[i] = s.W;
    if (out.freeWater) out.freeWater[i] = s.S;
  }
  state = std::move(s);
}

}  // namespace tamru
