#pragma once
// What a single run carries from one step to the next, as plain numbers. A
// run started from the values read out of another after its last step goes
// on with the bits of the run that never stopped: everything else a step
// holds is derived from the parameters or the catchment, written within
// the step before it is read, or gives the same bits whatever it holds (the
// remembered powers; the curve ordinates and the runoff, which a step keeps
// from the one before only where its result does not use them).

#include <vector>

#include "model/model_state.h"

namespace tamru {

struct CarriedState {
  // Tension water in each layer and their total, and free water (mm). The
  // total is carried as it stands: a step sums the layers deep first, the
  // initial state upper first, and the two sums can differ in the last
  // place.
  double upperTension = 0;
  double lowerTension = 0;
  double deepTension = 0;
  double tensionWater = 0;
  double freeWater = 0;
  // The last step's evaporation from the lower and deep layers (mm), which
  // a step keeps when no evaporation test can decide.
  double lowerEvaporation = 0;
  double deepEvaporation = 0;
  // The last routed interflow and groundwater flow (m³/s), from which the
  // linear reservoirs recede.
  double interflow = 0;
  double groundwaterFlow = 0;
  // Whether a step has run: the first step's reservoir outflows are their
  // inflows alone, whatever interflow and groundwaterFlow hold.
  bool started = false;
  // What the steps so far add to the surface discharge of the coming
  // steps (m³/s): entry j to the (j + 1)-th step from now. As long as the
  // catchment's unit hydrograph.
  std::vector<double> surfaceResponse;
  // Whether the run has the snow routine, and then its pack's solid and
  // liquid water (mm); both 0 without it.
  bool snowpack = false;
  double snowSolid = 0;
  double snowLiquid = 0;
};

// What s, a single run, carries into its next step; with the pack when the
// run has snow.
CarriedState carriedStateOf(const ModelState& s, bool snow = false);

// Puts carried into s, whose parameters are set: the capacities derived
// from them, and the stores and memories taken from carried, as the step
// after the one it was read from finds them, the pack too when carried
// holds one. std::invalid_argument when
// carried's routing memory is not as long as the catchment's unit
// hydrograph.
void startFromCarriedState(ModelState& s, const CarriedState& carried);

}  // namespace tamru
