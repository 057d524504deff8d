#include "model/carried_state.h"

#include <stdexcept>

namespace tamru {

namespace {

// Where each carried number sits in a single run's state: one list for
// reading out and starting from, so that the two cannot part.
struct CarriedPlace {
  double CarriedState::*carried;
  ModelState::Values ModelState::*run;
};

constexpr CarriedPlace carriedPlaces[] = {
    {&CarriedState::upperTension, &ModelState::upperTension},
    {&CarriedState::lowerTension, &ModelState::lowerTension},
    {&CarriedState::deepTension, &ModelState::deepTension},
    {&CarriedState::tensionWater, &ModelState::W},
    {&CarriedState::freeWater, &ModelState::S},
    {&CarriedState::lowerEvaporation, &ModelState::lowerEvaporation},
    {&CarriedState::deepEvaporation, &ModelState::deepEvaporation},
    {&CarriedState::interflow, &ModelState::Qrss},
    {&CarriedState::groundwaterFlow, &ModelState::Qrg},
};

}  // namespace

// The memory is a ring whose entry for the coming step sits at head; it is
// handed over from that entry on, and taken back with head at 0. Each
// entry only ever gains its own terms, so where it sits changes no bit.
CarriedState carriedStateOf(const ModelState& s, bool snow) {
  CarriedState carried;
  if (snow) {
    carried.snowpack = true;
    carried.snowSolid = s.snowSolid;
    carried.snowLiquid = s.snowLiquid;
  }
  for (const CarriedPlace& place : carriedPlaces) {
    carried.*place.carried = s.*place.run;
  }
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
  for (const CarriedPlace& place : carriedPlaces) {
    s.*place.run = carried.*place.carried;
  }
  s.firstStep = !carried.started;
  s.surfaceResponse = carried.surfaceResponse;
  s.head = 0;
  s.snowSolid = carried.snowSolid;
  s.snowLiquid = carried.snowLiquid;
}

}  // namespace tamru
