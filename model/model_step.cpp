#include "model/model_step.h"

#include "model/flow_routing.h"
#include "model/runoff_generation.h"
#include "model/runoff_separation.h"

namespace tamru {

namespace {

template <std::size_t N>
TAMRU_LANE_LOOP void carryStorages(LaneState<N>& s) {
  for (std::size_t k = 0; k < N; ++k) {
    s.W[k] = s.nextW[k];
    s.S[k] = s.nextS[k];
  }
}

template <std::size_t N>
TAMRU_LANE_LOOP void advance(LaneState<N>& s, double P, double E0) {
  s.P = P;
  s.E0 = E0;
  generateRunoff(s);
  separateRunoff(s);
  routeStep(s);
  carryStorages(s);
}

}  // namespace

// Compiled for the widest vector unit the processor has, chosen when the
// program starts; never with fused multiply-adds, which round differently.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
advanceLanes(ModelState& state, double P, double E0) {
  advance(state, P, E0);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void
advanceLanes(BatchState& state, double P, double E0) {
  advance(state, P, E0);
}

}  // namespace tamru
