#pragma once

#include <cstddef>
#include <cstdint>

#include "model_state.h"

namespace tamru {

// Routes the runoff of all n steps to the outlet: surface and impervious
// runoff through the unit hydrograph into Qrs, interflow and groundwater
// through one linear reservoir each into Qrss and Qrg.
void routeFlows(ModelState& state, std::int32_t n);

// Outlet discharge of step i, stored in Q[i] and returned.
double totalFlow(ModelState& state, std::size_t i);

}  // namespace tamru
