#pragma once
// A catchment description: its area and the unit hydrograph of its surface
// runoff, one line each:
//     area 51.47                          # km²
//     unitHydrograph 0 460.5 140.5 67.8   # m³/s per 10 mm, lags 0, 1, …
// The ordinates may go on over further lines that hold only numbers.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "model/catchment.h"

namespace tamru {
namespace fit {

class CatchmentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Catchment parseCatchment(const std::string& text, const std::string& fileName);
// At most maxCatchmentFileSize bytes.
constexpr std::size_t maxCatchmentFileSize = 1 << 20;
Catchment readCatchmentFile(const std::string& path);

}  // namespace fit
}  // namespace tamru
