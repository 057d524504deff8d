#pragma once
// The box the search explores: for every model parameter a lower and an
// upper bound, or one fixed value (lower == upper).
//
// The bounds file has one line per parameter it changes, by name:
//     upperTensionCapacity 10 40     # searched between 10 and 40
//     initialMoistureRatio 0.6       # fixed at 0.6
// White space separates the fields; '#' starts a comment; blank lines are
// ignored. Parameters the file does not name keep their default bounds.

#include <array>
#include <stdexcept>
#include <string>

#include "model/model_state.h"

namespace tamru {
namespace fit {

struct Range {
  double lower;
  double upper;
  bool fixed() const { return lower == upper; }
};

using Bounds = std::array<Range, parameterCount>;

// Ranges usual for this model structure at an hourly step; the initial
// moisture ratio is fixed, since the warm-up washes the start out.
const Bounds& defaultBounds();

// A bounds file that cannot be used: the message names the file, the line
// and what is wrong.
class BoundsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Default bounds changed by the file at path.
Bounds readBoundsFile(const std::string& path);
// The same from text, fileName naming it in messages.
Bounds parseBounds(const std::string& text, const std::string& fileName);

// The text of a bounds file that gives every parameter its bounds.
std::string formatBounds(const Bounds& bounds);

}  // namespace fit
}  // namespace tamru
