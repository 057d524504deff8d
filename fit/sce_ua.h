#pragma once
// Shuffled complex evolution (SCE-UA) of Duan, Sorooshian and Gupta.

#include <string>

#include "fit/search.h"

namespace tamru {
namespace fit {

SearchResult searchWithSceUa(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const std::string* resumeState);

}  // namespace fit
}  // namespace tamru
