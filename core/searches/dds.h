#pragma once
// Dynamically dimensioned search (DDS) of Tolson and Shoemaker.

#include <cstddef>
#include <cstdint>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

SearchResult searchWithDds(Problem& problem, const SearchSettings& settings,
                           const Observer& observer,
                           const Checkpoint* resume);

// The random points it starts from, at their fewest.
std::uint64_t ddsFirstSample(const SearchSettings& settings,
                             std::size_t dimension);

}  // namespace fit
}  // namespace tamru
