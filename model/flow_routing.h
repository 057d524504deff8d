#pragma once

#include "model/model_state.h"

namespace tamru {

// Routes the runoff of the current step to the outlet and sets the step's
// discharges: surface and impervious runoff through the unit hydrograph
// (Qrs), interflow and groundwater through one linear reservoir each (Qrss,
// Qrg). Qrs of a step is final once the step itself is routed, since the
// unit hydrograph only reaches forward in time.
void routeStep(ModelState& state);

// Outlet discharge of the current step.
double totalFlow(const ModelState& state);

}  // namespace tamru
