#include "model/carried_state.h"

#include <stdexcept>

namespace tamru {

// The memory is a ring whose entry for the coming step sits at head; it is
// handed over from that entry on, and taken back with head at 0. Each
// entry only ever gains its own terms, so where it sits changes no bit.
CarriedState carriedStateOf(const ModelState& s) {
  CarriedState carried;
  carried.upperTension = s.upperTension;
  carried.lowerTension = s.lowerTension;
  carried.deepTension = s.deepTension;
  carried.tensionWater = s.W;
  carried.freeWater = s.S;
  carried.lowerEvaporation = s.lowerEvaporation;
  carried.deepEvaporation = s.deepEvaporation;
  carried.interflow = s.Qrss;
  carried.groundwaterFlow = s.Qrg;
  carried.started = !s.firstStep;
  const std::size_t length = s.surfaceResponse.size();
  for (std::size_t j = 0; j < length; ++j) {
    carried.surfaceResponse.push_back(s.surfaceResponse[(s.head + j) % length]);
  }
  return carried;
}

void startFromCarriedState(ModelState& s, const CarriedState& carried) {
  if (carried.surfaceResponse.size() != s.surfaceResponse.size()) {
    throw std::invalid_argument(
        "the routing memory is not as long as the unit hydrograph");
  }
  deriveInitialState(s);
  s.upperTension = carried.upperTension;
  s.lowerTension = carried.lowerTension;
  s.deepTension = carried.deepTension;
  s.W = carried.tensionWater;
  s.S = carried.freeWater;
  s.lowerEvaporation = carried.lowerEvaporation;
  s.deepEvaporation = carried.deepEvaporation;
  s.Qrss = carried.interflow;
  s.Qrg = carried.groundwaterFlow;
  s.firstStep = !carried.started;
  s.surfaceResponse = carried.surfaceResponse;
  s.head = 0;
}

}  // namespace tamru
