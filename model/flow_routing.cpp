#include "model/flow_routing.h"

#include <cmath>
#include <cstddef>

namespace tamru {

namespace {

bool isPositiveZero(double value) {
  return value == 0 && !std::signbit(value);
}

// Adds the step's surface and impervious runoff, spread over the unit
// hydrograph, to the discharges of this and the following steps. Every
// discharge receives the steps that reach it in ascending order, each as
// ordinate times input first, divided by 10 after. The entries are
// independent, so the loops run on the widest vector unit the processor has
// (a vector product, quotient and sum round each entry as the scalar ones
// do).
__attribute__((target_clones("avx512f", "avx2", "default"))) void
addSurfaceInput(double input, const double* uh, double* response,
                     std::size_t length, std::size_t head) {
  const std::size_t beforeWrap = length - head;
  for (std::size_t j = 0; j < beforeWrap; ++j) {
    response[head + j] = ((input * uh[j]) / 10) + response[head + j];
  }
  for (std::size_t j = beforeWrap; j < length; ++j) {
    response[j - beforeWrap] =
        ((input * uh[j]) / 10) + response[j - beforeWrap];
  }
}

// Routes the step's surface and impervious runoff and takes this step's
// discharge out of the memory. An input of +0 over finite ordinates adds +0 to every entry, which leaves
// it as it is (no entry is ever -0: the memory starts at +0, an entry is
// reset to +0, and a sum is -0 only when both terms are), so dry steps skip
// the additions.
double convolveSurfaceRunoff(ModelState& s) {
  const double input = s.RS + s.RIMP;
  const std::vector<double>& uh = s.catchment->unitHydrograph;
  double* response = s.surfaceResponse.data();
  const std::size_t length = uh.size();
  if (!(isPositiveZero(input) && s.finiteUnitHydrograph)) {
    addSurfaceInput(input, uh.data(), response, length, s.head);
  }
  const double discharge = response[s.head];
  response[s.head] = 0;
  s.head = s.head + 1 == length ? 0 : s.head + 1;
  return discharge;
}

// Converts a depth (mm over the catchment in one step) entering a linear
// reservoir into its share of the outflow (m³/s).
double reservoirInflow(double recession, double runoff, double area) {
  return ((((1 - recession) * runoff) * area) / 3.6) / timeStep;
}

// The first outflow is the inflow alone, not the recurrence with a previous
// outflow of 0 (an infinite recession constant would make that NaN).
double routeLinearReservoir(double runoff, double previousOutflow,
                            double recession, double area, bool first) {
  const double inflow = reservoirInflow(recession, runoff, area);
  return first ? inflow : inflow + recession * previousOutflow;
}

}  // namespace

void routeStep(ModelState& state) {
  const double area = state.catchment->area;
  state.Qrs = convolveSurfaceRunoff(state);
  state.Qrss = routeLinearReservoir(
      state.RSS, state.Qrss, state.interflowRecession(), area, state.firstStep);
  state.Qrg = routeLinearReservoir(
      state.RG, state.Qrg, state.groundwaterRecession(), area, state.firstStep);
  state.firstStep = false;
}

double totalFlow(const ModelState& state) {
  return (state.Qrs + state.Qrss) + state.Qrg;
}

}  // namespace tamru
