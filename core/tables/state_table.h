#pragma once
// The values a run carries from one step to the next, as people meet them
// in a saved state: for each, in the order of the state file, the name
// every door writes (the file's line, Python's key), its unit, what it is,
// and where the model keeps it (see model/carried_state.h).

#include <array>
#include <string_view>
#include <vector>

#include "model/carried_state.h"

namespace tamru {
namespace fit {

struct StateRow {
  const char* name;
  const char* unit;  // UDUNITS-2: "mm", "m3 s-1"
  const char* description;
  // One number, or (for the routing memory) one for each lag of the unit
  // hydrograph: exactly one of the two is set.
  double CarriedState::*value;
  std::vector<double> CarriedState::*values;
};

// The stores, the values a step keeps from the one before, then the
// routing memory. A routine of the model that carries values of its own
// (the snow routine's pack) adds its rows here, and the state file,
// Python and the checks of a run that goes on from a state follow.
extern const std::array<StateRow, 10> stateRows;

// The routing memory's row, the table's last.
const StateRow& routingMemoryRow();

// The row of a name, or null.
const StateRow* findStateRow(std::string_view name);

}  // namespace fit
}  // namespace tamru
