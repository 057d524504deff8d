#pragma once
// A run of steps of a series: the steps scored, calibrated or balanced.

#include <cstddef>

namespace tamru {
namespace fit {

// The steps first to last, both included, 0-based.
struct Period {
  std::size_t first;
  std::size_t last;
};

}  // namespace fit
}  // namespace tamru
