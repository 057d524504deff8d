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
// Stopping: the budget (a generation that would pass it is not started),
// an interruption, and for CMA-ES its own tolerances (the step of a sampled
// point or the spread of the generation's values below 1e-6), reported as
// StopReason::convergence.

#include <string>

#include "fit/search.h"

namespace tamru {
namespace fit {

// search() for the methods above; another method throws
// std::invalid_argument.
SearchResult searchWithPagmo(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const std::string* resumeState);

}  // namespace fit
}  // namespace tamru
