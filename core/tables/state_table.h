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
// routing memory: what every run carries.
extern const std::array<StateRow, 10> stateRows;

// The snow routine's pack, carried by a run with snow only; its rows
// follow the others in the state file of such a run.
extern const std::array<StateRow, 2> snowStateRows;

// The routing memory's row, the table's last.
const StateRow& routingMemoryRow();

// The row of a name, in either table, or null.
const StateRow* findStateRow(std::string_view name);

}  // namespace fit
}  // namespace tamru
