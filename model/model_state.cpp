#include "model/model_state.h"

#include <algorithm>
#include <cmath>

namespace tamru {

const Catchment& builtInCatchment() {
  static const Catchment catchment;
  return catchment;
}

ModelState::ModelState(const Catchment& catchment)
    : catchment(&catchment),
      surfaceResponse(catchment.unitHydrograph.size(), 0.0),
      finiteUnitHydrograph(std::all_of(
          catchment.unitHydrograph.begin(), catchment.unitHydrograph.end(),
          [](double ordinate) { return std::isfinite(ordinate); })) {}

void deriveInitialState(ModelState& state) {
  const double ratio = state.initialMoistureRatio();
  state.upperTension = ratio * state.upperTensionCapacity();
  state.lowerTension = ratio * state.lowerTensionCapacity();
  state.deepTension = ratio * state.deepTensionCapacity();
  state.S = ratio * state.freeWaterCapacity();
  state.peakFreeWaterCapacity =
      (1 + state.freeWaterCurveExponent()) * state.freeWaterCapacity();
  state.tensionCapacity =
      (state.upperTensionCapacity() + state.lowerTensionCapacity()) +
      state.deepTensionCapacity();
  state.peakTensionCapacity =
      ((1 + state.tensionCurveExponent()) * state.tensionCapacity) /
      (1 - state.imperviousFraction());
  state.W = (state.upperTension + state.lowerTension) + state.deepTension;
}

}  // namespace tamru
