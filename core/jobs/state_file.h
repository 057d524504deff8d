#pragma once
// The state file: a saved state as text, a named value a line, so that a
// person can read it, and a run that goes on from it gets every bit back
// (docs/states.md):
//     tamru-state 1
//     steps 26280
//     continues_at 2024-01-01T00:00
//     parameters fnv1a64:…
//     catchment fnv1a64:…
//     upper_tension_water 11.25
//     …
//     surface_response 0 3.5 1.0625 …
//     end
// The first line names the format and its version; the last line, "end",
// tells a whole file from one cut short. The values of the state table
// follow its names, in its order when written, in any order when read.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/jobs/saved_state.h"

namespace tamru {
namespace fit {

// The first line's words, and the one version this program reads and
// writes. A later version takes a number of its own.
constexpr const char* stateFormatName = "tamru-state";
constexpr unsigned stateFormatVersion = 1;

// A text that is no state file of this version, or one that is damaged;
// the message names the file and, where it can, the line.
class StateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The state's text, each number in the shortest form that reads back to
// the same double.
std::string stateText(const SavedState& state);

// The state of a text; fileName names it in messages. Throws
// StateFileError.
SavedState parseState(const std::string& text, const std::string& fileName);

// At most maxStateFileSize bytes; throws StateFileError.
constexpr std::size_t maxStateFileSize = 1 << 20;
SavedState readStateFile(const std::string& path);

}  // namespace fit
}  // namespace tamru
