#pragma once
// The box the search explores: for every parameter of the table a lower
// and an upper bound, or one fixed value (lower == upper). A calibration
// without snow reads the model's only.
//
// The bounds file has one line per parameter it changes, by name:
//     upperTensionCapacity 10 40     # searched between 10 and 40
//     initialMoistureRatio 0.6       # fixed at 0.6
// White space separates the fields; '#' starts a comment; blank lines are
// ignored. Parameters the file does not name keep their default bounds.

#include <array>
#include <stdexcept>
#include <optional>
#include <string>

#include "core/tables/likelihoods.h"
#include "core/tables/parameter_table.h"

namespace tamru {
namespace fit {

using Bounds = std::array<Range, tableParameterCount>;

// The default bounds of the parameter table.
const Bounds& defaultBounds();

// A bounds file that cannot be used: the message names the file, the line
// and what is wrong.
class BoundsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Default bounds changed by the file at path (at most maxBoundsFileSize
// bytes).
constexpr std::size_t maxBoundsFileSize = 1 << 20;
Bounds readBoundsFile(const std::string& path);
// The same from text, fileName naming it in messages.
Bounds parseBounds(const std::string& text, const std::string& fileName);

// The bounds of sampling's error parameters, a row of
// errorParameterTable() each, and their defaults from it.
using ErrorBounds = std::array<Range, errorParameterCount>;
const ErrorBounds& defaultErrorBounds();

// A bounds file for sampling may name the error parameters too
// ("sigma 0.01 2"); the others keep their default bounds.
struct SamplingBounds {
  Bounds parameters = defaultBounds();
  ErrorBounds errors = defaultErrorBounds();
};
SamplingBounds parseSamplingBounds(const std::string& text,
                                   const std::string& fileName);
SamplingBounds readSamplingBoundsFile(const std::string& path);

// Throws BoundsError naming the first parameter whose bounds leave its
// domain (see the parameter table); where names the bounds in the message.
void checkBoundsInDomain(const Bounds& bounds, const std::string& where);

// The message naming the first parameter whose value leaves its domain,
// where naming the set ("the parameters"); nothing when every value lies in
// its domain.
std::optional<std::string> parameterOutsideDomain(const Parameters& parameters,
                                                  const std::string& where);

// The same for the snow routine's parameters.
std::optional<std::string> snowParameterOutsideDomain(
    const SnowParameters& parameters, const std::string& where);

// The text of a bounds file that gives every parameter its bounds.
std::string formatBounds(const Bounds& bounds);

// Whether bounds differ from the defaults for some parameter of the snow
// routine: the name of the first, or nothing.
std::optional<std::string> changedSnowBounds(const Bounds& bounds);

}  // namespace fit
}  // namespace tamru
