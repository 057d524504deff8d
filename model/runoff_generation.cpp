#include "model/runoff_generation.h"

#include <cmath>

#include "model/tension_curve.h"

namespace tamru {

namespace {

// The upper layer gives what it holds and the step's rain; the lower and
// deep layers share the rest of the demand. The three tests are separate:
// each one that holds overrides what an earlier one assigned.
void evaporateFromLowerLayers(ModelState& s) {
  const double remainingDemand = s.potentialEvaporation - s.upperEvaporation;
  const double c = s.deepEvaporationFactor();
  if (s.lowerTension >= c * s.lowerTensionCapacity()) {
    s.lowerEvaporation =
        (remainingDemand * s.lowerTension) / s.lowerTensionCapacity();
    s.deepEvaporation = 0;
  }
  if (s.lowerTension >= remainingDemand * c &&
      c * s.lowerTensionCapacity() > s.lowerTension) {
    s.lowerEvaporation = remainingDemand * c;
    s.deepEvaporation = 0;
  }
  if (remainingDemand * c > s.lowerTension) {
    s.lowerEvaporation = s.lowerTension;
    s.deepEvaporation = (remainingDemand * c) - s.lowerTension;
  }
}

void evaporate(ModelState& s) {
  s.potentialEvaporation = s.evaporationFactor() * s.E0;
  if (s.upperTension + s.P >= s.potentialEvaporation) {
    s.upperEvaporation = s.potentialEvaporation;
    s.lowerEvaporation = 0;
    s.deepEvaporation = 0;
  } else {
    s.upperEvaporation = s.upperTension + s.P;
    evaporateFromLowerLayers(s);
  }
  s.actualEvaporation =
      (s.lowerEvaporation + s.upperEvaporation) + s.deepEvaporation;
  s.netRainfall = s.P - s.actualEvaporation;
}

double runoffYield(ModelState& s, double tensionWater) {
  const double netRainfall = s.netRainfall;
  if (netRainfall < 0) {
    return 0;
  }
  const double b = s.tensionCurveExponent();
  const double tensionOrdinate =
      (1 -
       s.powers.tensionOrdinate.pow(
           tensionCurveBase(tensionWater, s.tensionCapacity), 1 / (1 + b))) *
      s.peakTensionCapacity;
  if (s.peakTensionCapacity > netRainfall + tensionOrdinate) {
    return ((netRainfall + tensionWater) - s.tensionCapacity) +
           s.powers.unfilledTension.pow(
               1 - (netRainfall + tensionOrdinate) / s.peakTensionCapacity,
               b + 1) *
               s.tensionCapacity;
  }
  return (netRainfall + tensionWater) - s.tensionCapacity;
}

// Runoff leaves through the upper layer; its excess spills into the lower
// layer, whose excess spills into the deep layer only after an upper spill.
// What the deep layer cannot hold is lost.
void updateTensionWater(ModelState& s, double runoff) {
  s.upperTension = ((s.upperTension + s.P) - s.upperEvaporation) - runoff;
  if (s.upperTension > s.upperTensionCapacity()) {
    s.lowerTension = ((s.lowerTension - s.lowerEvaporation) + s.upperTension) -
                     s.upperTensionCapacity();
    s.upperTension = s.upperTensionCapacity();
    if (s.lowerTension > s.lowerTensionCapacity()) {
      s.deepTension = ((s.deepTension - s.deepEvaporation) + s.lowerTension) -
                      s.lowerTensionCapacity();
      s.lowerTension = s.lowerTensionCapacity();
    } else {
      s.deepTension = s.deepTension - s.deepEvaporation;
    }
  } else {
    s.lowerTension = s.lowerTension - s.lowerEvaporation;
    s.deepTension = s.deepTension - s.deepEvaporation;
  }
  if (s.deepTension > s.deepTensionCapacity()) {
    s.deepTension = s.deepTensionCapacity();
  }
}

}  // namespace

void generateRunoff(ModelState& state) {
  evaporate(state);
  state.R = runoffYield(state, state.W);
  updateTensionWater(state, state.R);
  state.nextW = (state.deepTension + state.lowerTension) + state.upperTension;
}

}  // namespace tamru
