#pragma once
// The population methods of the pagmo2 library behind the search contract:
// CMA-ES (Method::cmaes), self-adaptive differential evolution
// (Method::sade) and generational particle swarm (Method::pso).
//
// Each runs one generation at a time, so that between generations the
// search can count its budget, report progress, offer a checkpoint and
// stop when asked. Every generation, and the initial population, reaches
// Problem::evaluate as one batch.
//
// Population size (SearchSettings::populationSize 0, n free dimensions):
//   cmaes  4 + floor(3 ln n), at least 5
//   sade   10 n, at least 7
//   pso    10 n, at least 5
// A size given below these minimums throws std::invalid_argument.
//
// Stopping: the budget (a generation that would pass it is not started) and
// an interruption. CMA-ES meeting its own tolerances (the step of a sampled
// point or the spread of the generation's values below 1e-6) restarts with
// twice the population and new seeds while the budget holds the restart's
// first generation, and else ends with StopReason::convergence.

#include <cstddef>
#include <cstdint>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

// search() for the methods above; another method throws
// std::invalid_argument. Loads the pagmo plugin on its first call
// (core/searches/pagmo_plugin.h).
SearchResult searchWithPagmo(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const Checkpoint* resume);

// The size of the first generation (the initial population). Throws
// std::invalid_argument for a method outside pagmo, no free dimension or
// a population below the method's minimum.
std::uint64_t pagmoFirstGeneration(const SearchSettings& settings,
                                   std::size_t dimension);

}  // namespace fit
}  // namespace tamru
