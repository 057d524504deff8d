#pragma once
// Routes the runoff of the current step to the outlet and sets the step's
// discharges: surface and impervious runoff through the unit hydrograph
// (Qrs), interflow and groundwater through one linear reservoir each (Qrss,
// Qrg). Qrs of a step is final once the step itself is routed, since the
// unit hydrograph only reaches forward in time.

#include <cstddef>

#include "lanes/library_power.h"
#include "model/model_state.h"

namespace tamru {

namespace routing {

// +0 is the one double whose bits are all 0.
inline bool isPositiveZero(double value) {
  return library_power::bitsOf(value) == 0;
}

// Whether every lane's surface and impervious runoff is +0.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP bool noSurfaceInput(const LaneState<N>& s) {
  bool none = true;
  for (std::size_t k = 0; k < A; ++k) {
    none = none & isPositiveZero(s.RS[k] + s.RIMP[k]);
  }
  return none;
}

// Adds the step's surface and impervious runoff, spread over the unit
// hydrograph, to the discharges of this and the following steps. Every
// discharge receives the steps that reach it in ascending order, each as
// ordinate times input first, divided by 10 after. The lanes' entries of a
// lag sit side by side, and a single run's lags do, so the loops run on the
// vector units.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void addSurfaceInput(LaneState<N>& s, const double* uh,
                                     std::size_t first, std::size_t last,
                                     std::size_t row) {
  double input[N];
  for (std::size_t k = 0; k < A; ++k) input[k] = s.RS[k] + s.RIMP[k];
  double* response = s.surfaceResponse.data() + row * N;
  for (std::size_t j = first; j < last; ++j, response += N) {
    for (std::size_t k = 0; k < A; ++k) {
      response[k] = ((input[k] * uh[j]) / 10) + response[k];
    }
  }
}

// Routes the step's surface and impervious runoff and takes this step's
// discharge out of the memory. An input of +0 over finite ordinates adds +0
// to every entry, which leaves it as it is (no entry is ever -0: the memory
// starts at +0, an entry is reset to +0, and a sum is -0 only when both
// terms are), so steps without surface runoff in any lane skip the
// additions.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void convolveSurfaceRunoff(LaneState<N>& s) {
  const double* uh = s.catchment->unitHydrograph.data();
  const std::size_t length = s.catchment->unitHydrograph.size();
  if (!(s.finiteUnitHydrograph && noSurfaceInput<N, A>(s))) {
    const std::size_t beforeWrap = length - s.head;
    addSurfaceInput<N, A>(s, uh, 0, beforeWrap, s.head);
    addSurfaceInput<N, A>(s, uh, beforeWrap, length, 0);
  }
  double* now = s.surfaceResponse.data() + s.head * N;
  for (std::size_t k = 0; k < A; ++k) {
    s.Qrs[k] = now[k];
    now[k] = 0;
  }
  s.head = s.head + 1 == length ? 0 : s.head + 1;
}

// Converts a depth (mm over the catchment in one step) entering a linear
// reservoir into its share of the outflow (m³/s).
inline double reservoirInflow(double recession, double runoff, double area) {
  return ((((1 - recession) * runoff) * area) / 3.6) / timeStep;
}

// The first outflow is the inflow alone, not the recurrence with a previous
// outflow of 0 (an infinite recession constant would make that NaN).
inline double routeLinearReservoir(double runoff, double previousOutflow,
                                   double recession, double area, bool first) {
  const double inflow = reservoirInflow(recession, runoff, area);
  return first ? inflow : inflow + recession * previousOutflow;
}

}  // namespace routing

template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void routeStep(LaneState<N>& s) {
  routing::convolveSurfaceRunoff<N, A>(s);
  const double area = s.catchment->area;
  for (std::size_t k = 0; k < A; ++k) {
    s.Qrss[k] = routing::routeLinearReservoir(
        s.RSS[k], s.Qrss[k], s.interflowRecession()[k], area, s.firstStep);
    s.Qrg[k] = routing::routeLinearReservoir(
        s.RG[k], s.Qrg[k], s.groundwaterRecession()[k], area, s.firstStep);
  }
  s.firstStep = false;
}

// Lane k's outlet discharge of the current step.
template <std::size_t N>
double totalFlow(const LaneState<N>& s, std::size_t k = 0) {
  return (s.Qrs[k] + s.Qrss[k]) + s.Qrg[k];
}

}  // namespace tamru
