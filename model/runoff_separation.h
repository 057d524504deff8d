#pragma once
// Splits the water of the current step into impervious, surface, interflow
// and groundwater runoff through the free-water storage, and hands nextS on.
//
// Each phase is one loop over the lanes, its tests computed selects, as in
// runoff generation.

#include <cstddef>

#include "model/model_state.h"
#include "model/tension_curve.h"

namespace tamru {

namespace separation {

// Rain and dry steps are told apart by separate tests: a NaN net rainfall
// fails both and the step yields nothing.
template <std::size_t N>
TAMRU_LANE_LOOP bool isRainStep(const LaneState<N>& s, std::size_t k) {
  return s.netRainfall[k] > 0;
}
template <std::size_t N>
TAMRU_LANE_LOOP bool isDryStep(const LaneState<N>& s, std::size_t k) {
  return 0 >= s.netRainfall[k];
}

// Whether the step's water stays below the peak of the free-water capacity
// curve. Separate from its opposite: a NaN sum fails both and leaves the
// runoff at 0.
template <std::size_t N>
TAMRU_LANE_LOOP bool fillsFreeWaterPartly(const LaneState<N>& s,
                                          std::size_t k) {
  return s.peakFreeWaterCapacity[k] >
         s.netRainfall[k] + s.freeWaterOrdinate[k];
}
template <std::size_t N>
TAMRU_LANE_LOOP bool fillsFreeWaterWhole(const LaneState<N>& s,
                                         std::size_t k) {
  return s.netRainfall[k] + s.freeWaterOrdinate[k] >=
         s.peakFreeWaterCapacity[k];
}

// Interflow and groundwater leave the free-water base as fixed shares; the
// rest stays for the next step. The outflows are depths per unit of the
// runoff-producing area until multiplied by FR. Written to lane k where
// drains holds.
template <std::size_t N>
TAMRU_LANE_LOOP void drainFreeWaterIf(LaneState<N>& s, std::size_t k,
                                      bool drains, double base) {
  const double interflowRate = s.interflowOutflowRate()[k];
  const double groundwaterRate = s.groundwaterOutflowRate()[k];
  const double interflow = (base * interflowRate) * s.FR[k];
  const double groundwater = (base * groundwaterRate) * s.FR[k];
  const double left = ((1 - interflowRate) - groundwaterRate) * base;
  s.RSS[k] = drains ? interflow : s.RSS[k];
  s.RG[k] = drains ? groundwater : s.RG[k];
  s.nextS[k] = drains ? left : s.nextS[k];
}

}  // namespace separation

// Impervious runoff and the runoff-producing share of a rain step with the
// power of its free-water ordinate, or the power of a dry step's runoff
// share; what a step yields when no test decides it.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void startRunoffSeparation(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    const bool rain = separation::isRainStep(s, k);
    const bool dry = separation::isDryStep(s, k);
    const double impervious = s.imperviousFraction()[k];
    const double netRainfall = s.netRainfall[k];
    s.RIMP[k] = rain ? netRainfall * impervious : 0;
    s.FR[k] = rain ? s.R[k] / netRainfall - impervious : 0;
    s.RS[k] = 0;
    s.RSS[k] = 0;
    s.RG[k] = 0;
    s.nextS[k] = 0;
    const double freeWaterExponent = s.freeWaterCurveExponent()[k];
    const double b = s.tensionCurveExponent()[k];
    askPowerIf(s, k, rain | dry,
               rain ? 1 - s.S[k] / s.freeWaterCapacity()[k]
                    : tensionCurveBase(s.W[k], s.tensionCapacity[k]),
               rain ? 1 / (1 + freeWaterExponent) : b / (1 + b));
  }
}

// The free-water ordinate of a rain step with the power of the unfilled
// part of its curve; a dry step's runoff share and drainage.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void continueRunoffSeparation(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    const bool rain = separation::isRainStep(s, k);
    const bool dry = separation::isDryStep(s, k);
    const double ordinate = (1 - s.power[k]) * s.peakFreeWaterCapacity[k];
    s.freeWaterOrdinate[k] = rain ? ordinate : s.freeWaterOrdinate[k];
    askPowerIf(s, k, rain & separation::fillsFreeWaterPartly(s, k),
               1 - (s.netRainfall[k] + s.freeWaterOrdinate[k]) /
                       s.peakFreeWaterCapacity[k],
               1 + s.freeWaterCurveExponent()[k]);
    // Without net rainfall the runoff-producing share comes from the
    // tension-water capacity curve at the start-of-step storage.
    const double pervious = 1 - s.imperviousFraction()[k];
    s.FR[k] = dry ? pervious - s.power[k] * pervious : s.FR[k];
    separation::drainFreeWaterIf(s, k, dry, s.S[k]);
  }
}

// Surface runoff and the drainage of the free water of a rain step.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void finishRunoffSeparation(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    const bool rain = separation::isRainStep(s, k);
    const bool partly = rain & separation::fillsFreeWaterPartly(s, k);
    const bool whole = rain & separation::fillsFreeWaterWhole(s, k);
    const double capacity = s.freeWaterCapacity()[k];
    const double unfilledFraction = s.power[k];
    const double beyondCapacity = (s.netRainfall[k] + s.S[k]) - capacity;
    const double partlyRunoff =
        (beyondCapacity + unfilledFraction * capacity) * s.FR[k];
    const double wholeRunoff = beyondCapacity * s.FR[k];
    s.RS[k] = partly ? partlyRunoff : whole ? wholeRunoff : s.RS[k];
    separation::drainFreeWaterIf(
        s, k, partly | whole,
        partly ? capacity - unfilledFraction * capacity : capacity);
  }
}

// The three phases with the powers between them.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void separateRunoff(LaneState<N>& s) {
  startRunoffSeparation<N, A>(s);
  computeAskedPowers<N, A>(s, freeWaterOrdinateOrSharePower);
  continueRunoffSeparation<N, A>(s);
  computeAskedPowers<N, A>(s, unfilledFreeWaterPower);
  finishRunoffSeparation<N, A>(s);
}

}  // namespace tamru
