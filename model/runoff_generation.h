#pragma once

#include "model/model_state.h"

namespace tamru {

// Evapotranspiration from the three tension-water layers, net rainfall,
// runoff R over the tension-water capacity curve and the new layer storages
// with their total nextW, for the current step.
// Runs the three phases below with the powers between them.
void generateRunoff(ModelState& state);

// The phases of runoff generation; each but the last may ask for a power
// that must be computed (computeAskedPower) before the next.
// Evapotranspiration and net rainfall.
void startRunoffGeneration(ModelState& state);
// The tension-water ordinate of the capacity curve.
void continueRunoffGeneration(ModelState& state);
// Runoff R and the new layer storages with their total nextW.
void finishRunoffGeneration(ModelState& state);

}  // namespace tamru
