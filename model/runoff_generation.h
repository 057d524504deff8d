#pragma once

#include "model/model_state.h"

namespace tamru {

// Evapotranspiration from the three tension-water layers, net rainfall,
// runoff R over the tension-water capacity curve and the new layer storages
// with their total nextW, for the current step.
void generateRunoff(ModelState& state);

}  // namespace tamru
