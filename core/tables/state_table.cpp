#include "core/tables/state_table.h"

namespace tamru {
namespace fit {

const std::array<StateRow, 10> stateRows = {{
    {"upper_tension_water", "mm", "tension water held in the upper layer",
     &CarriedState::upperTension, nullptr},
    {"lower_tension_water", "mm", "tension water held in the lower layer",
     &CarriedState::lowerTension, nullptr},
    {"deep_tension_water", "mm", "tension water held in the deep layer",
     &CarriedState::deepTension, nullptr},
    {"tension_water", "mm", "tension water held in the three layers",
     &CarriedState::tensionWater, nullptr},
    {"free_water", "mm", "free water held", &CarriedState::freeWater,
     nullptr},
    {"lower_evaporation", "mm",
     "the last step's evaporation from the lower layer, kept by a step "
     "whose evaporation no test decides",
     &CarriedState::lowerEvaporation, nullptr},
    {"deep_evaporation", "mm",
     "the last step's evaporation from the deep layer, kept by a step whose "
     "evaporation no test decides",
     &CarriedState::deepEvaporation, nullptr},
    {"interflow", "m3 s-1", "the last step's routed interflow",
     &CarriedState::interflow, nullptr},
    {"groundwater_flow", "m3 s-1", "the last step's routed groundwater flow",
     &CarriedState::groundwaterFlow, nullptr},
    {"surface_response", "m3 s-1",
     "what the steps so far add to the surface flow of each coming step, "
     "the next one first",
     nullptr, &CarriedState::surfaceResponse},
}};

const StateRow& routingMemoryRow() { return stateRows.back(); }

const StateRow* findStateRow(std::string_view name) {
  for (const StateRow& row : stateRows) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace fit
}  // namespace tamru
