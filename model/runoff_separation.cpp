#include "runoff_separation.h"

#include <cmath>

#include "tension_curve.h"

namespace tamru {

namespace {

// Interflow and groundwater leave the free-water base as fixed shares; the
// rest stays for the next step. The outflows are depths per unit of the
// runoff-producing area until multiplied by FR[i].
void drainFreeWater(ModelState& s, std::size_t i, double base) {
  s.RSS[i] = (base * s.interflowOutflowRate()) * s.FR[i];
  s.RG[i] = (base * s.groundwaterOutflowRate()) * s.FR[i];
  s.S[i + 1] =
      ((1 - s.interflowOutflowRate()) - s.groundwaterOutflowRate()) * base;
}

void separateRainStep(ModelState& s, std::size_t i) {
  const double netRainfall = s.netRainfall;
  const double freeWaterCapacity = s.freeWaterCapacity();
  const double ex = s.freeWaterCurveExponent();
  s.RIMP[i] = netRainfall * s.imperviousFraction();
  s.FR[i] = s.R[i] / netRainfall - s.imperviousFraction();
  s.freeWaterOrdinate =
      (1 - std::pow(1 - s.S[i] / freeWaterCapacity, 1 / (1 + ex))) *
      s.peakFreeWaterCapacity;
  // Separate tests: a NaN sum fails both and leaves the entries at 0.
  if (s.peakFreeWaterCapacity > netRainfall + s.freeWaterOrdinate) {
    const double unfilledFraction = std::pow(
        1 - (netRainfall + s.freeWaterOrdinate) / s.peakFreeWaterCapacity,
        1 + ex);
    const double freeWaterAfterInflow =
        freeWaterCapacity - unfilledFraction * freeWaterCapacity;
    s.RS[i] = (((netRainfall + s.S[i]) - freeWaterCapacity) +
               unfilledFraction * freeWaterCapacity) *
              s.FR[i];
    drainFreeWater(s, i, freeWaterAfterInflow);
  }
  if (netRainfall + s.freeWaterOrdinate >= s.peakFreeWaterCapacity) {
    s.RS[i] = ((netRainfall + s.S[i]) - freeWaterCapacity) * s.FR[i];
    drainFreeWater(s, i, freeWaterCapacity);
  }
}

// Without net rainfall the runoff-producing share comes from the
// tension-water capacity curve at the start-of-step storage.
void separateDryStep(ModelState& s, std::size_t i) {
  const double b = s.tensionCurveExponent();
  const double pervious = 1 - s.imperviousFraction();
  s.RIMP[i] = 0;
  s.FR[i] = pervious -
            std::pow(tensionCurveBase(s.W[i], s.tensionCapacity), b / (1 + b)) *
                pervious;
  s.RS[i] = 0;
  drainFreeWater(s, i, s.S[i]);
}

}  // namespace

void separateRunoff(ModelState& state, std::size_t i) {
  // Separate tests: a NaN net rainfall fails both and the step writes nothing.
  if (state.netRainfall > 0) {
    separateRainStep(state, i);
  }
  if (0 >= state.netRainfall) {
    separateDryStep(state, i);
  }
}

}  // namespace tamru
