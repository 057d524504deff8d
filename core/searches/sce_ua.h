#pragma once
// Shuffled complex evolution (SCE-UA) of Duan, Sorooshian and Gupta.

#include <cstddef>
#include <cstdint>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

SearchResult searchWithSceUa(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const Checkpoint* resume);

// The points of its initial population: complexes times points a complex.
std::uint64_t sceUaFirstSample(const SearchSettings& settings,
                               std::size_t dimension);

}  // namespace fit
}  // namespace tamru
