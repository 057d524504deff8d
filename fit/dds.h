#pragma once
// Dynamically dimensioned search (DDS) of Tolson and Shoemaker.

#include <string>

#include "fit/search.h"

namespace tamru {
namespace fit {

SearchResult searchWithDds(Problem& problem, const SearchSettings& settings,
                           const Observer& observer,
                           const std::string* resumeState);

}  // namespace fit
}  // namespace tamru
