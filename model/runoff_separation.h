#pragma once

#include "model/model_state.h"

namespace tamru {

// Splits the water of the current step into impervious, surface, interflow
// and groundwater runoff through the free-water storage, and hands nextS on.
// Runs the three phases below with the powers between them.
void separateRunoff(ModelState& state);

// The phases of runoff separation; each but the last may ask for a power
// that must be computed (computeAskedPower) before the next.
// Impervious runoff, the runoff-producing share of a rain step, and the
// free-water ordinate's or (dry step) the runoff share's power.
void startRunoffSeparation(ModelState& state);
// The free-water ordinate of a rain step; a dry step is done.
void continueRunoffSeparation(ModelState& state);
// Surface runoff and the drainage of the free water of a rain step.
void finishRunoffSeparation(ModelState& state);

}  // namespace tamru
