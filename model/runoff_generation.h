#pragma once

#include <cstddef>

#include "model_state.h"

namespace tamru {

// Evapotranspiration from the three tension-water layers, net rainfall,
// runoff R[i] over the tension-water capacity curve and the new layer
// storages with W[i + 1], for step i.
void generateRunoff(ModelState& state, std::size_t i);

}  // namespace tamru
