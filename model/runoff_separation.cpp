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

void separateRainStep(ModelState& s) {
  const double netRainfall = s.netRainfall;
  const double freeWaterCapacity = s.freeWaterCapacity();
  const double ex = s.freeWaterCurveExponent();
  s.RIMP = netRainfall * s.imperviousFraction();
  s.FR = s.R / netRainfall - s.imperviousFraction();
  s.freeWaterOrdinate = (1 - s.powers.freeWaterOrdinate.pow(
                                 1 - s.S / freeWaterCapacity, 1 / (1 + ex))) *
                        s.peakFreeWaterCapacity;
  // Separate tests: a NaN sum fails both and leaves the runoff at 0.
  if (s.peakFreeWaterCapacity > netRainfall + s.freeWaterOrdinate) {
    const double unfilledFraction = s.powers.unfilledFreeWater.pow(
        1 - (netRainfall + s.freeWaterOrdinate) / s.peakFreeWaterCapacity,
        1 + ex);
    const double freeWaterAfterInflow =
        freeWaterCapacity - unfilledFraction * freeWaterCapacity;
    s.RS = (((netRainfall + s.S) - freeWaterCapacity) +
            unfilledFraction * freeWaterCapacity) *
           s.FR;
    drainFreeWater(s, freeWaterAfterInflow);
  }
  if (netRainfall + s.freeWaterOrdinate >= s.peakFreeWaterCapacity) {
    s.RS = ((netRainfall + s.S) - freeWaterCapacity) * s.FR;
    drainFreeWater(s, freeWaterCapacity);
  }
}

// Without net rainfall the runoff-producing share comes from the
// tension-water capacity curve at the start-of-step storage.
void separateDryStep(ModelState& s) {
  const double b = s.tensionCurveExponent();
  const double pervious = 1 - s.imperviousFraction();
  s.FR = pervious - s.powers.runoffShare.pow(
                        tensionCurveBase(s.W, s.tensionCapacity), b / (1 + b)) *
                        pervious;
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

void separateRunoff(ModelState& state) {
  clearRunoff(state);
  // Separate tests: a NaN net rainfall fails both and the step yields
  // nothing.
  if (state.netRainfall > 0) {
    separateRainStep(state);
  }
  if (0 >= state.netRainfall) {
    separateDryStep(state);
  }
}

}  // namespace tamru
