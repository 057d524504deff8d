#pragma once
// The memory of the machine, for readers that hold a whole series and must
// refuse one that could never fit rather than fill the machine trying.

#include <cstdint>

namespace tamru {

// Bytes of physical memory; the largest value when it cannot be known.
std::uint64_t physicalMemoryBytes();

}  // namespace tamru
