#pragma once

#include "model/model_state.h"

namespace tamru {

// Splits the water of the current step into impervious, surface, interflow
// and groundwater runoff through the free-water storage, and hands nextS on.
void separateRunoff(ModelState& state);

}  // namespace tamru
