#include "model_state.h"

#include <algorithm>

namespace tamru {

namespace {

std::size_t positiveSteps(std::int32_t stepCount) {
  return stepCount > 0 ? static_cast<std::size_t>(stepCount) : 0;
}

constexpr std::uint64_t stepSeriesCount = 8;
constexpr std::uint64_t flowSeriesCount = 5;

}  // namespace

std::size_t ModelState::stepSeriesLength(std::int32_t stepCount) {
  return std::max(stepCapacity, positiveSteps(stepCount) + 1);
}

std::size_t ModelState::flowSeriesLength(std::int32_t stepCount) {
  return std::max(flowCapacity, positiveSteps(stepCount) + routingTail);
}

std::uint64_t ModelState::seriesBytes(std::int32_t stepCount) {
  return (stepSeriesCount * stepSeriesLength(stepCount) +
          flowSeriesCount * flowSeriesLength(stepCount)) *
         sizeof(double);
}

ModelState::ModelState(std::int32_t stepCount) {
  const std::size_t steps = stepSeriesLength(stepCount);
  for (auto* series : {&W, &S, &R, &RIMP, &FR, &RS, &RSS, &RG}) {
    series->assign(steps, 0.0);
  }
  const std::size_t flows = flowSeriesLength(stepCount);
  for (auto* series : {&Q0, &Qrs, &Qrss, &Qrg, &Q}) {
    series->assign(flows, 0.0);
  }
}

void deriveInitialState(ModelState& state) {
  const double ratio = state.initialMoistureRatio();
  state.upperTension = ratio * state.upperTensionCapacity();
  state.lowerTension = ratio * state.lowerTensionCapacity();
  state.deepTension = ratio * state.deepTensionCapacity();
  state.S[0] = ratio * state.freeWaterCapacity();
  state.peakFreeWaterCapacity =
      (1 + state.freeWaterCurveExponent()) * state.freeWaterCapacity();
  state.tensionCapacity =
      (state.upperTensionCapacity() + state.lowerTensionCapacity()) +
      state.deepTensionCapacity();
  state.peakTensionCapacity =
      ((1 + state.tensionCurveExponent()) * state.tensionCapacity) /
      (1 - state.imperviousFraction());
  state.W[0] = (state.upperTension + state.lowerTension) + state.deepTension;
}

}  // namespace tamru
