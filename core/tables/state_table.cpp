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

const std::array<StateRow, 2> snowStateRows = {{
    {"snowpack_solid_water", "mm",
     "the water equivalent of the snowpack's ice",
     &CarriedState::snowSolid, nullptr},
    {"snowpack_liquid_water", "mm", "the liquid water the snowpack holds",
     &CarriedState::snowLiquid, nullptr},
}};

namespace {

template <std::size_t N>
const StateRow* findRow(const std::array<StateRow, N>& rows,
                        std::string_view name) {
  for (const StateRow& row : rows) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

const StateRow& routingMemoryRow() { return stateRows.back(); }

const StateRow* findStateRow(std::string_view name) {
  const StateRow* row = findRow(stateRows, name);
  return row ? row : findRow(snowStateRows, name);
}

}  // namespace fit
}  // namespace tamru
