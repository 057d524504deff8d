#pragma once
// What the program knows of the pagmo2 methods without loading them: their
// smallest populations, and the size of their first generation
// (pagmoFirstGeneration in core/searches/pagmo_search.h), which the checks
// of a request need before any search.

#include <cstddef>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

struct PagmoMethod {
  std::size_t minimumPopulation;
  // Whether the algorithm hands a whole generation to a batch evaluator;
  // the others ask for one point at a time and are rehearsed.
  bool evaluatesBatches;
};

// Throws std::invalid_argument for a method outside pagmo.
PagmoMethod pagmoMethod(Method method);

}  // namespace fit
}  // namespace tamru
