#pragma once
// Everything a block of runs of the catchment model holds, each value once
// per lane: parameters, the step's forcing, the storages carried from step
// to step, the derived capacities, the values of the current step and the
// routing memory. ModelState is the block of one lane, a single run.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/catchment.h"
#include "model/snow_parameters.h"
#include "lanes/lane_values.h"
#include "lanes/power_memo.h"

namespace tamru {

constexpr double timeStep = 1.0;  // h

constexpr std::size_t parameterCount = 14;
using Parameters = std::array<double, parameterCount>;

// The places in a step where the stages raise to a power, each with its
// memo in every lane: the tension-water ordinate, the unfilled part of the
// tension-water curve, the free-water ordinate of a rain step or the runoff
// share of a dry one, and the unfilled part of the free-water curve.
enum PowerPlace : std::size_t {
  tensionOrdinatePower,
  unfilledTensionPower,
  freeWaterOrdinateOrSharePower,
  unfilledFreeWaterPower,
  powerPlaces
};

template <std::size_t N>
struct LaneState {
  using Values = LaneValues<N>;
  static constexpr std::size_t lanes = N;

  // Every value 0; the unit-hydrograph memory as long as the catchment's
  // unit hydrograph, for each lane. count lanes (at most N) hold runs; a
  // step may go through some of the others too, but computes no power
  // there.
  // Keeps a reference to catchment, which must outlive the state.
  explicit LaneState(const Catchment& catchment = builtInCatchment(),
                     std::size_t count = N);
  explicit LaneState(Catchment&& catchment, std::size_t count = N) = delete;

  const Catchment* catchment;
  std::size_t count;

  // The parameters in the order of the parameter file.
  std::array<Values, parameterCount> par{};
  const Values& imperviousFraction() const { return par[0]; }
  const Values& initialMoistureRatio() const { return par[1]; }
  const Values& upperTensionCapacity() const { return par[2]; }
  const Values& lowerTensionCapacity() const { return par[3]; }
  const Values& deepTensionCapacity() const { return par[4]; }
  const Values& tensionCurveExponent() const { return par[5]; }
  const Values& evaporationFactor() const { return par[6]; }
  const Values& deepEvaporationFactor() const { return par[7]; }
  const Values& freeWaterCapacity() const { return par[8]; }
  const Values& freeWaterCurveExponent() const { return par[9]; }
  const Values& interflowOutflowRate() const { return par[10]; }
  const Values& groundwaterOutflowRate() const { return par[11]; }
  const Values& groundwaterRecession() const { return par[12]; }
  const Values& interflowRecession() const { return par[13]; }
  void setParameters(std::size_t k, const Parameters& set) {
    for (std::size_t i = 0; i < parameterCount; ++i) par[i][k] = set[i];
  }
  Parameters parameters(std::size_t k) const {
    Parameters set;
    for (std::size_t i = 0; i < parameterCount; ++i) set[i] = par[i][k];
    return set;
  }

  // The snow routine's parameters, in the order of the parameter file;
  // read only by a step with snow.
  std::array<Values, snowParameterCount> snowPar{};
  void setSnowParameters(std::size_t k, const SnowParameters& set) {
    for (std::size_t i = 0; i < snowParameterCount; ++i) snowPar[i][k] = set[i];
  }

  // The precipitation each lane receives in the current step: the step's
  // precipitation, or what leaves the snow routine. Pan evaporation is the
  // same for every lane.
  Values P;
  double E0 = 0;

  // The snowpack's solid and liquid water (mm), carried from step to step,
  // and the current step's rain, corrected snowfall and melt (mm); written
  // only by a step with snow, 0 otherwise.
  Values snowSolid;
  Values snowLiquid;
  Values rainfall;
  Values snowfall;
  Values melt;

  // Tension water held in each layer, carried from step to step.
  Values upperTension;
  Values lowerTension;
  Values deepTension;

  // Derived once from the parameters.
  Values tensionCapacity;
  Values peakTensionCapacity;
  Values peakFreeWaterCapacity;

  // The last power computed at each place in each lane, reused when a step
  // repeats its arguments.
  std::array<PowerMemo<N>, powerPlaces> powers;

  // The power each lane asks for before it can go on (where asksPower is
  // set, with powerBase and powerExponent), and the result once computed. A
  // step runs in phases that end where a power is needed, so that the lanes
  // compute their powers together: on the vector units, or one call right
  // after another, where one lane alone waits for each in turn.
  std::array<std::int64_t, N> asksPower{};
  Values powerBase;
  Values powerExponent;
  Values power;

  // Total tension water and free water at the start of the current step,
  // and after it (written by the stages, carried over by the step).
  Values W;
  Values S;
  Values nextW;
  Values nextS;

  // Values of the current step. lowerEvaporation and deepEvaporation keep
  // the previous step's values when no evaporation test can decide (NaN).
  Values potentialEvaporation;
  Values upperEvaporation;
  Values lowerEvaporation;
  Values deepEvaporation;
  Values actualEvaporation;
  Values netRainfall;
  Values tensionOrdinate;
  Values freeWaterOrdinate;

  // Runoff depths of the current step. Runoff separation may write none of
  // RIMP to RG and nextS (a NaN net rainfall); they are then 0.
  Values R;
  Values RIMP;
  Values FR;
  Values RS;
  Values RSS;
  Values RG;

  // Discharges of the current step at the outlet.
  Values Qrs;
  Values Qrss;
  Values Qrg;

  // Routing memory: surfaceResponse[((head + j) mod length) * N + k] holds
  // what the steps so far add to lane k's surface discharge j steps from
  // now.
  std::vector<double> surfaceResponse;
  std::size_t head = 0;
  bool firstStep = true;
  // Every ordinate finite: a step without surface or impervious runoff then
  // adds exactly nothing to the routing memory.
  bool finiteUnitHydrograph = true;
};

// A single run.
using ModelState = LaneState<1>;

template <std::size_t N>
LaneState<N>::LaneState(const Catchment& catchment, std::size_t count)
    : catchment(&catchment),
      count(count),
      surfaceResponse(catchment.unitHydrograph.size() * N, 0.0) {
  for (const double ordinate : catchment.unitHydrograph) {
    finiteUnitHydrograph = finiteUnitHydrograph && std::isfinite(ordinate);
  }
}

// Sets the layer storages, W, S and the derived capacities from par.
template <std::size_t N>
TAMRU_LANE_LOOP void deriveInitialState(LaneState<N>& s) {
  for (std::size_t k = 0; k < N; ++k) {
    const double ratio = s.initialMoistureRatio()[k];
    s.upperTension[k] = ratio * s.upperTensionCapacity()[k];
    s.lowerTension[k] = ratio * s.lowerTensionCapacity()[k];
    s.deepTension[k] = ratio * s.deepTensionCapacity()[k];
    s.S[k] = ratio * s.freeWaterCapacity()[k];
    s.peakFreeWaterCapacity[k] =
        (1 + s.freeWaterCurveExponent()[k]) * s.freeWaterCapacity()[k];
    s.tensionCapacity[k] =
        (s.upperTensionCapacity()[k] + s.lowerTensionCapacity()[k]) +
        s.deepTensionCapacity()[k];
    s.peakTensionCapacity[k] =
        ((1 + s.tensionCurveExponent()[k]) * s.tensionCapacity[k]) /
        (1 - s.imperviousFraction()[k]);
    s.W[k] = (s.upperTension[k] + s.lowerTension[k]) + s.deepTension[k];
  }
}

// Asks, in lane k, for std::pow(base, exponent) when asks holds, and for no
// power otherwise; computeAskedPowers computes it before the next phase.
// Written as a select, so that the loop over the lanes needs no branch.
template <std::size_t N>
TAMRU_LANE_LOOP void askPowerIf(LaneState<N>& s, std::size_t k, bool asks,
                                double base, double exponent) {
  s.asksPower[k] = asks;
  s.powerBase[k] = base;
  s.powerExponent[k] = exponent;
}

// Computes the power each lane asked for at place, if any, into power.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void computeAskedPowers(LaneState<N>& s, PowerPlace place) {
  rememberedPowers<N, A>(s.powers[place], s.asksPower, s.powerBase,
                         s.powerExponent, s.power, s.count);
}

}  // namespace tamru
