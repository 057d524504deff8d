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

// Runoff forms unless the step loses more water than it gets; a NaN net
// rainfall goes on (and carries its NaN).
bool mayYieldRunoff(const ModelState& s) { return !(s.netRainfall < 0); }

// Whether the step's water stays below the peak of the tension-water
// capacity curve, leaving part of the catchment unfilled.
bool fillsCurvePartly(const ModelState& s) {
  return s.peakTensionCapacity > s.netRainfall + s.tensionOrdinate;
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

void startRunoffGeneration(ModelState& s) {
  evaporate(s);
  if (mayYieldRunoff(s)) {
    const double b = s.tensionCurveExponent();
    askPower(s, s.powers.tensionOrdinate,
             tensionCurveBase(s.W, s.tensionCapacity), 1 / (1 + b));
  }
}

void continueRunoffGeneration(ModelState& s) {
  if (!mayYieldRunoff(s)) {
    s.R = 0;
    return;
  }
  s.tensionOrdinate = (1 - s.power) * s.peakTensionCapacity;
  if (fillsCurvePartly(s)) {
    askPower(s, s.powers.unfilledTension,
             1 - (s.netRainfall + s.tensionOrdinate) / s.peakTensionCapacity,
             s.tensionCurveExponent() + 1);
  } else {
    s.R = (s.netRainfall + s.W) - s.tensionCapacity;
  }
}

void finishRunoffGeneration(ModelState& s) {
  if (mayYieldRunoff(s) && fillsCurvePartly(s)) {
    s.R = ((s.netRainfall + s.W) - s.tensionCapacity) +
          s.power * s.tensionCapacity;
  }
  updateTensionWater(s, s.R);
  s.nextW = (s.deepTension + s.lowerTension) + s.upperTension;
}

void generateRunoff(ModelState& state) {
  startRunoffGeneration(state);
  computeAskedPower(state);
  continueRunoffGeneration(state);
  computeAskedPower(state);
  finishRunoffGeneration(state);
}

}  // namespace tamru
