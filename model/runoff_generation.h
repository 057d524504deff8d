#pragma once
// Evapotranspiration from the three tension-water layers, net rainfall,
// runoff R over the tension-water capacity curve and the new layer storages
// with their total nextW, for the current step.
//
// Each phase is one loop over the lanes. The tests of the hydrology are
// computed selects: both outcomes are computed and each lane takes the one
// its test chooses, which gives the bits the branch would (additions,
// products and quotients round alike in scalar and vector units, and no
// product is contracted), so that the loop runs on the vector units.

#include <cstddef>

#include "model/model_state.h"
#include "model/tension_curve.h"

namespace tamru {

namespace generation {

// Evaporation of lane k's lower and deep layers, given the step's remaining
// demand.
struct LowerEvaporation {
  double lower;
  double deep;
};

// The lower and deep layers share the demand the upper layer leaves. The
// three tests are separate: each one that holds overrides what an earlier
// one assigned, and when none holds (NaN) the previous values stay.
template <std::size_t N>
TAMRU_LANE_LOOP LowerEvaporation evaporateFromLowerLayers(
    const LaneState<N>& s, std::size_t k, double remainingDemand) {
  const double c = s.deepEvaporationFactor()[k];
  const double lowerTension = s.lowerTension[k];
  const double lowerCapacity = s.lowerTensionCapacity()[k];
  const double demandShare = remainingDemand * c;
  LowerEvaporation e{s.lowerEvaporation[k], s.deepEvaporation[k]};
  const bool wet = lowerTension >= c * lowerCapacity;
  e.lower = wet ? (remainingDemand * lowerTension) / lowerCapacity : e.lower;
  e.deep = wet ? 0 : e.deep;
  const bool covers =
      (lowerTension >= demandShare) & (c * lowerCapacity > lowerTension);
  e.lower = covers ? demandShare : e.lower;
  e.deep = covers ? 0 : e.deep;
  const bool short_ = demandShare > lowerTension;
  e.lower = short_ ? lowerTension : e.lower;
  e.deep = short_ ? demandShare - lowerTension : e.deep;
  return e;
}

// The upper layer gives what it holds and the step's rain; the lower and
// deep layers share the rest of the demand.
template <std::size_t N>
TAMRU_LANE_LOOP void evaporate(LaneState<N>& s, std::size_t k) {
  const double potential = s.evaporationFactor()[k] * s.E0;
  const double upperSupply = s.upperTension[k] + s.P[k];
  const bool upperSuffices = upperSupply >= potential;
  const LowerEvaporation lower =
      evaporateFromLowerLayers(s, k, potential - upperSupply);
  s.potentialEvaporation[k] = potential;
  s.upperEvaporation[k] = upperSuffices ? potential : upperSupply;
  s.lowerEvaporation[k] = upperSuffices ? 0 : lower.lower;
  s.deepEvaporation[k] = upperSuffices ? 0 : lower.deep;
  s.actualEvaporation[k] =
      (s.lowerEvaporation[k] + s.upperEvaporation[k]) + s.deepEvaporation[k];
  s.netRainfall[k] = s.P[k] - s.actualEvaporation[k];
}

// Runoff forms unless the step loses more water than it gets; a NaN net
// rainfall goes on (and carries its NaN).
template <std::size_t N>
TAMRU_LANE_LOOP bool mayYieldRunoff(const LaneState<N>& s, std::size_t k) {
  return !(s.netRainfall[k] < 0);
}

// Whether the step's water stays below the peak of the tension-water
// capacity curve, leaving part of the catchment unfilled.
template <std::size_t N>
TAMRU_LANE_LOOP bool fillsCurvePartly(const LaneState<N>& s, std::size_t k) {
  return s.peakTensionCapacity[k] > s.netRainfall[k] + s.tensionOrdinate[k];
}

// Runoff over the whole curve, before the unfilled part is added back.
template <std::size_t N>
TAMRU_LANE_LOOP double runoffOverCapacity(const LaneState<N>& s,
                                          std::size_t k) {
  return (s.netRainfall[k] + s.W[k]) - s.tensionCapacity[k];
}

// Runoff leaves through the upper layer; its excess spills into the lower
// layer, whose excess spills into the deep layer only after an upper spill.
// What the deep layer cannot hold is lost.
template <std::size_t N>
TAMRU_LANE_LOOP void updateTensionWater(LaneState<N>& s, std::size_t k) {
  const double upperCapacity = s.upperTensionCapacity()[k];
  const double lowerCapacity = s.lowerTensionCapacity()[k];
  const double deepCapacity = s.deepTensionCapacity()[k];
  const double upper =
      ((s.upperTension[k] + s.P[k]) - s.upperEvaporation[k]) - s.R[k];
  const double lowerLeft = s.lowerTension[k] - s.lowerEvaporation[k];
  const double deepLeft = s.deepTension[k] - s.deepEvaporation[k];
  const bool upperSpills = upper > upperCapacity;
  const double lowerAfterSpill = (lowerLeft + upper) - upperCapacity;
  const bool lowerSpills = lowerAfterSpill > lowerCapacity;
  const double deepAfterSpill = (deepLeft + lowerAfterSpill) - lowerCapacity;
  const double deep =
      (upperSpills & lowerSpills) ? deepAfterSpill : deepLeft;
  s.upperTension[k] = upperSpills ? upperCapacity : upper;
  s.lowerTension[k] = upperSpills
                          ? (lowerSpills ? lowerCapacity : lowerAfterSpill)
                          : lowerLeft;
  s.deepTension[k] = deep > deepCapacity ? deepCapacity : deep;
}

}  // namespace generation

// Evapotranspiration, net rainfall, and the power of the tension-water
// ordinate of the capacity curve.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void startRunoffGeneration(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    generation::evaporate(s, k);
    const double b = s.tensionCurveExponent()[k];
    askPowerIf(s, k, generation::mayYieldRunoff(s, k),
               tensionCurveBase(s.W[k], s.tensionCapacity[k]), 1 / (1 + b));
  }
}

// The tension-water ordinate, and the power of the unfilled part of the
// curve or (the curve filled) the runoff.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void continueRunoffGeneration(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    const bool mayYield = generation::mayYieldRunoff(s, k);
    const double ordinate = (1 - s.power[k]) * s.peakTensionCapacity[k];
    s.tensionOrdinate[k] = mayYield ? ordinate : s.tensionOrdinate[k];
    const bool partly = generation::fillsCurvePartly(s, k);
    askPowerIf(s, k, mayYield & partly,
               1 - (s.netRainfall[k] + s.tensionOrdinate[k]) /
                       s.peakTensionCapacity[k],
               s.tensionCurveExponent()[k] + 1);
    const double filled = generation::runoffOverCapacity(s, k);
    s.R[k] = mayYield ? (partly ? s.R[k] : filled) : 0;
  }
}

// Runoff R and the new layer storages with their total nextW.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void finishRunoffGeneration(LaneState<N>& s) {
  for (std::size_t k = 0; k < A; ++k) {
    const double partlyFilled = generation::runoffOverCapacity(s, k) +
                                s.power[k] * s.tensionCapacity[k];
    const bool partly = generation::mayYieldRunoff(s, k) &
                        generation::fillsCurvePartly(s, k);
    s.R[k] = partly ? partlyFilled : s.R[k];
    generation::updateTensionWater(s, k);
    s.nextW[k] = (s.deepTension[k] + s.lowerTension[k]) + s.upperTension[k];
  }
}

// The three phases with the powers between them.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void generateRunoff(LaneState<N>& s) {
  startRunoffGeneration<N, A>(s);
  computeAskedPowers<N, A>(s, tensionOrdinatePower);
  continueRunoffGeneration<N, A>(s);
  computeAskedPowers<N, A>(s, unfilledTensionPower);
  finishRunoffGeneration<N, A>(s);
}

}  // namespace tamru
