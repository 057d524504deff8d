#pragma once
// The degree-day snow routine, run before runoff generation in each lane:
// the step's precipitation splits into rain and snow by air temperature,
// the snow (corrected for gauge undercatch) joins the pack, the pack melts
// above the threshold temperature at the degree-day factor, its liquid
// water refreezes below it, and the liquid water beyond what the pack
// holds leaves with the rain as the lane's input P of the step. The
// equations, their sources and their order are in docs/snow.md.
//
// Each test is a computed select, as in the other stages, so that the loop
// runs on the vector units. A step warmer than the threshold and the whole
// mixed band on a lane without a pack gives P exactly: the rain is P times
// 1, and nothing is added to it.

#include <cmath>
#include <cstddef>

#include "model/model_state.h"

namespace tamru {

// Hours in the day the degree-day factor is given for.
constexpr double hoursPerDay = 24;

// The seasonal swing of the degree-day factor at a day of the year (0 at
// the start of 1 January, fractions for the hours): a sine of the mean
// tropical year, 0 at the March equinox (day 80) and largest at the June
// solstice, when the sun stands highest in the northern hemisphere.
inline double seasonalMeltSine(double dayOfYear) {
  constexpr double twoPi = 6.283185307179586;
  constexpr double tropicalYear = 365.2422;  // days
  constexpr double marchEquinox = 80;        // day of the year
  return std::sin((twoPi * (dayOfYear - marchEquinox)) / tropicalYear);
}

namespace snow_stage {

// The share of the precipitation that falls as snow: 1 at and below the
// band around the threshold, 0 at and above it, linear in between. A band
// of width 0 is a sharp threshold: rain from the threshold up.
template <std::size_t N>
TAMRU_LANE_LOOP double snowShare(const LaneState<N>& s, std::size_t k,
                                 double T) {
  const double threshold = s.snowPar[snow::thresholdTemperature][k];
  const double interval = s.snowPar[snow::thresholdInterval][k];
  const double upper = threshold + interval / 2;
  const double lower = threshold - interval / 2;
  const double mixed = (upper - T) / interval;
  return T >= upper ? 0 : (T <= lower ? 1 : mixed);
}

// The degree-day factor of one hour (mm K-1), with its seasonal swing.
template <std::size_t N>
TAMRU_LANE_LOOP double hourlyDegreeDayFactor(const LaneState<N>& s,
                                             std::size_t k, double season) {
  const double amplitude = s.snowPar[snow::degreeDayAmplitude][k];
  return (s.snowPar[snow::degreeDayFactor][k] * (1 + amplitude * season)) /
         hoursPerDay;
}

}  // namespace snow_stage

// The snow routine of the step with precipitation P (mm), air temperature
// T (°C) and seasonal sine season in every lane; writes each lane's rain,
// snowfall, melt, pack and input P.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void runSnowRoutine(LaneState<N>& s, double P, double T,
                                    double season) {
  for (std::size_t k = 0; k < A; ++k) {
    const double threshold = s.snowPar[snow::thresholdTemperature][k];
    const double share = snow_stage::snowShare(s, k, T);
    const double rain = P * (1 - share);
    const double snowfall =
        share > 0 ? (P * share) * s.snowPar[snow::snowfallCorrection][k] : 0;
    const double factor = snow_stage::hourlyDegreeDayFactor(s, k, season);
    const double solid = s.snowSolid[k] + snowfall;
    const double liquid = s.snowLiquid[k];
    const double potentialMelt = factor * (T - threshold);
    const double melt =
        T > threshold ? (potentialMelt < solid ? potentialMelt : solid) : 0;
    const double potentialRefreeze =
        (s.snowPar[snow::refreezingCoefficient][k] * factor) * (threshold - T);
    const double refreeze =
        T < threshold ? (potentialRefreeze < liquid ? potentialRefreeze : liquid)
                      : 0;
    const double solidLeft = (solid - melt) + refreeze;
    const bool onPack = solidLeft > 0;
    const double liquidLeft = (liquid + melt) - refreeze;
    // Rain on a pack joins its liquid water; without a pack it passes.
    const double wet = onPack ? liquidLeft + rain : liquidLeft;
    const double held = s.snowPar[snow::waterHoldingCapacity][k] * solidLeft;
    const double release = wet > held ? wet - held : 0;
    s.snowSolid[k] = solidLeft;
    s.snowLiquid[k] = onPack ? wet - release : 0;
    s.rainfall[k] = rain;
    s.snowfall[k] = snowfall;
    s.melt[k] = melt;
    s.P[k] = onPack ? release : (wet > 0 ? rain + wet : rain);
  }
}

}  // namespace tamru
