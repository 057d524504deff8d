// Saved states: the state file's text, checked and written again by the
// library, and its values by the state table's names.

#include "pytamru/bindings/conversions.h"

#include "core/jobs/state_file.h"
#include "core/tables/state_table.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// The state table's rows, then the snowpack's: name, unit, description,
// whether the value is a series (one number for each lag of the unit
// hydrograph), and whether only a run with snow carries it.
py::list stateTable() {
  py::list rows;
  auto add = [&rows](const auto& table, bool snow) {
    for (const tamru::fit::StateRow& row : table) {
      rows.append(py::dict("name"_a = row.name, "unit"_a = row.unit,
                           "description"_a = row.description,
                           "series"_a = row.values != nullptr,
                           "snow"_a = snow));
    }
  };
  add(tamru::fit::stateRows, false);
  add(tamru::fit::snowStateRows, true);
  return rows;
}

// The text the library writes for the state a text holds; name names the
// text in messages.
std::string stateTextOf(const std::string& text, const std::string& name) {
  return tamru::fit::stateText(tamru::fit::parseState(text, name));
}

std::string readStateFile(const std::string& path) {
  return tamru::fit::stateText(tamru::fit::readStateFile(path));
}

// What a state text holds: steps, continues_at (None: undated), the
// fingerprints, and the values by the state table's names.
py::dict stateContents(const std::string& text) {
  const tamru::fit::SavedState state =
      tamru::fit::parseState(text, "the state");
  py::dict values;
  for (const tamru::fit::StateRow& row : tamru::fit::stateRows) {
    values[row.name] = row.value ? py::cast(state.carried.*row.value)
                                 : py::cast(state.carried.*row.values);
  }
  if (state.carried.snowpack) {
    for (const tamru::fit::StateRow& row : tamru::fit::snowStateRows) {
      values[row.name] = state.carried.*row.value;
    }
  }
  py::object continuesAt = py::none();
  if (state.continuesAt) {
    continuesAt = py::cast(tamru::formatWrittenTime(*state.continuesAt));
  }
  return py::dict("steps"_a = state.steps, "continues_at"_a = continuesAt,
                  "parameters_fingerprint"_a = state.parametersFingerprint,
                  "catchment_fingerprint"_a = state.catchmentFingerprint,
                  "values"_a = values);
}

}  // namespace

void registerStates(py::module_& m) {
  py::register_exception<tamru::fit::StateFileError>(m, "StateFileError",
                                                     PyExc_ValueError);
  m.def("state_table", &stateTable,
        "The values a saved state holds, in the state file's order: name, "
        "unit (UDUNITS-2), description, series (one value a lag), snow (the "
        "snowpack's, held by the state of a run with snow only).");
  m.def("state_text", &stateTextOf, "text"_a, "name"_a = "the state",
        "The state file's text, as the library writes it, of the state a "
        "text holds; StateFileError naming the text when it holds none.");
  m.def("read_state_file", &readStateFile, "path"_a,
        "The text, as the library writes it, of the state in a state file; "
        "StateFileError when it holds none.");
  m.def("state_contents", &stateContents, "text"_a,
        "What a state text holds: steps, continues_at, the fingerprints, "
        "and values by the state table's names (the snowpack's when the "
        "state holds one).");
}

}  // namespace tamru_python
