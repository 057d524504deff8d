#include "flow_routing.h"

#include <vector>

namespace tamru {

namespace {

void convolveSurfaceRunoff(ModelState& s, std::size_t steps) {
  for (std::size_t i = 0; i < steps; ++i) {
    const double input = s.RS[i] + s.RIMP[i];
    for (std::size_t j = 0; j < UH.size(); ++j) {
      s.Qrs[i + j] = ((input * UH[j]) / 10) + s.Qrs[i + j];
    }
  }
}

// Converts a depth (mm over the catchment in one step) entering a linear
// reservoir into its share of the outflow (m³/s).
double reservoirInflow(double recession, double runoff) {
  return ((((1 - recession) * runoff) * catchmentArea) / 3.6) / timeStep;
}

// The first outflow is formed whatever the number of steps.
void routeLinearReservoir(const std::vector<double>& runoff,
                          std::vector<double>& outflow, double recession,
                          std::size_t steps) {
  outflow[0] = reservoirInflow(recession, runoff[0]);
  for (std::size_t i = 1; i < steps; ++i) {
    outflow[i] =
        reservoirInflow(recession, runoff[i]) + recession * outflow[i - 1];
  }
}

}  // namespace

void routeFlows(ModelState& state, std::int32_t n) {
  const std::size_t steps = n > 0 ? static_cast<std::size_t>(n) : 0;
  convolveSurfaceRunoff(state, steps);
  routeLinearReservoir(state.RSS, state.Qrss, state.interflowRecession(),
                       steps);
  routeLinearReservoir(state.RG, state.Qrg, state.groundwaterRecession(),
                       steps);
}

double totalFlow(ModelState& state, std::size_t i) {
  state.Q[i] = (state.Qrs[i] + state.Qrss[i]) + state.Qrg[i];
  return state.Q[i];
}

}  // namespace tamru
