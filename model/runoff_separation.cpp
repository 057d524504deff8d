#include "model/runoff_separation.h"

#include <cmath>

#include "model/tension_curve.h"

namespace tamru {

namespace {

// Interflow and groundwater leave the free-water base as fixed shares; the
// rest stays for the next step. The outflows are depths per unit of the
// runoff-producing area until multiplied by FR.
void drainFreeWater(ModelState& s, double base) {
  s.RSS = (base * s.interflowOutflowRate()) * s.FR;
  s.RG = (base * s.groundwaterOutflowRate()) * s.FR;
  s.nextS =
      ((1 - s.interflowOutflowRate()) - s.groundwaterOutflowRate()) * base;
}

// Rain and dry steps are told apart by separate tests: a NaN net rainfall
// fails both and the step yields nothing.
bool isRainStep(const ModelState& s) { return s.netRainfall > 0; }
bool isDryStep(const ModelState& s) { return 0 >= s.netRainfall; }

// Whether the step's water stays below the peak of the free-water capacity
// curve. Separate from its opposite: a NaN sum fails both and leaves the
// runoff at 0.
bool fillsFreeWaterPartly(const ModelState& s) {
  return s.peakFreeWaterCapacity > s.netRainfall + s.freeWaterOrdinate;
}
bool fillsFreeWaterWhole(const ModelState& s) {
  return s.netRainfall + s.freeWaterOrdinate >= s.peakFreeWaterCapacity;
}

void startRainStep(ModelState& s) {
  s.RIMP = s.netRainfall * s.imperviousFraction();
  s.FR = s.R / s.netRainfall - s.imperviousFraction();
  askPower(s, s.powers.freeWaterOrdinate, 1 - s.S / s.freeWaterCapacity(),
           1 / (1 + s.freeWaterCurveExponent()));
}

void continueRainStep(ModelState& s) {
  s.freeWaterOrdinate = (1 - s.power) * s.peakFreeWaterCapacity;
  if (fillsFreeWaterPartly(s)) {
    askPower(s, s.powers.unfilledFreeWater,
             1 - (s.netRainfall + s.freeWaterOrdinate) /
                     s.peakFreeWaterCapacity,
             1 + s.freeWaterCurveExponent());
  }
}

void finishRainStep(ModelState& s) {
  const double netRainfall = s.netRainfall;
  const double freeWaterCapacity = s.freeWaterCapacity();
  if (fillsFreeWaterPartly(s)) {
    const double unfilledFraction = s.power;
    const double freeWaterAfterInflow =
        freeWaterCapacity - unfilledFraction * freeWaterCapacity;
    s.RS = (((netRainfall + s.S) - freeWaterCapacity) +
            unfilledFraction * freeWaterCapacity) *
           s.FR;
    drainFreeWater(s, freeWaterAfterInflow);
  }
  if (fillsFreeWaterWhole(s)) {
    s.RS = ((netRainfall + s.S) - freeWaterCapacity) * s.FR;
    drainFreeWater(s, freeWaterCapacity);
  }
}

// Without net rainfall the runoff-producing share comes from the
// tension-water capacity curve at the start-of-step storage.
void startDryStep(ModelState& s) {
  const double b = s.tensionCurveExponent();
  askPower(s, s.powers.runoffShare, tensionCurveBase(s.W, s.tensionCapacity),
           b / (1 + b));
}

void finishDryStep(ModelState& s) {
  const double pervious = 1 - s.imperviousFraction();
  s.FR = pervious - s.power * pervious;
  s.RS = 0;
  drainFreeWater(s, s.S);
}

// What a step yields when no test below decides it.
void clearRunoff(ModelState& s) {
  s.RIMP = 0;
  s.FR = 0;
  s.RS = 0;
  s.RSS = 0;
  s.RG = 0;
  s.nextS = 0;
}

}  // namespace

void startRunoffSeparation(ModelState& state) {
  clearRunoff(state);
  if (isRainStep(state)) {
    startRainStep(state);
  }
  if (isDryStep(state)) {
    startDryStep(state);
  }
}

void continueRunoffSeparation(ModelState& state) {
  if (isRainStep(state)) {
    continueRainStep(state);
  }
  if (isDryStep(state)) {
    finishDryStep(state);
  }
}

void finishRunoffSeparation(ModelState& state) {
  if (isRainStep(state)) {
    finishRainStep(state);
  }
}

void separateRunoff(ModelState& state) {
  startRunoffSeparation(state);
  computeAskedPower(state);
  continueRunoffSeparation(state);
  computeAskedPower(state);
  finishRunoffSeparation(state);
}

}  // namespace tamru
