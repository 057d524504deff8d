#pragma once
// One step of the model for one or more runs side by side. Each run (a
// lane) goes through the same phases, in the same order, as it would alone;
// the phases end where a power is needed, and the lanes compute their
// powers together between phases, so that a lane's power does not wait for
// another's. A lane's values do not depend on the other lanes.

#include <cstddef>

#include "model/model_state.h"

namespace tamru {

// Runs the next step with precipitation P and pan evaporation E0 (mm) for
// each of the count lanes; afterwards totalFlow(lanes[k]) is lane k's
// outlet discharge, and W and S are carried into the next step.
void advanceLanes(ModelState* lanes, std::size_t count, double P, double E0);

}  // namespace tamru
