#pragma once

#include <cstddef>

#include "model_state.h"

namespace tamru {

// Splits the water of step i into impervious, surface, interflow and
// groundwater runoff through the free-water storage, and hands S[i + 1] on.
void separateRunoff(ModelState& state, std::size_t i);

}  // namespace tamru
