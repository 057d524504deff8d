/*
 * Tells what each pagmo method needs before the plugin is loaded: pagmoMethod gives its smallest
 * population and whether it evaluates batches, and pagmoFirstGeneration turns the settings into
 * the size of the initial population. A size of 0 takes the method's usual size, never below its
 * minimum; a given size below the minimum throws.
 */
#include "core/searches/pagmo_population.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/searches/pagmo_search.h"

namespace tamru {
namespace fit {

PagmoMethod pagmoMethod(Method method) {
  switch (method) {
    case Method::cmaes:
      return {5, false};
    case Method::sade:
      return {7, false};
    case Method::pso:
      // A particle and its four neighbours on the ring.
      return {5, true};
    default:
      throw std::invalid_argument(std::string("not a pagmo method: ") +
                                  methodKey(method));
  }
}

namespace {

std::size_t usualPopulation(Method method, std::size_t dimension) {
  if (method == Method::cmaes) {
    // For 10 dimensions this is 4 + floor(3 × 2.303) = 4 + 6 = 10.
    return 4 + static_cast<std::size_t>(
                   std::floor(3 * std::log(static_cast<double>(dimension))));
  }
  return 10 * dimension;
}

}  // namespace

std::uint64_t pagmoFirstGeneration(const SearchSettings& settings,
                                   std::size_t dimension) {
  // Checked before usualPopulation, whose logarithm needs at least one dimension.
  if (dimension == 0) {
    throw std::invalid_argument("the search has no free dimension");
  }
  // Throws here for a method outside pagmo.
  const std::size_t minimum = pagmoMethod(settings.method).minimumPopulation;
  if (settings.populationSize == 0) {
    // CMA-ES with one dimension has a usual size of 4, which is raised to the minimum of 5.
    return std::max(minimum, usualPopulation(settings.method, dimension));
  }
  if (settings.populationSize < minimum) {
    throw std::invalid_argument(
        std::string(methodKey(settings.method)) +
        " needs a population of at least " + std::to_string(minimum) + ", " +
        std::to_string(settings.populationSize) + " given");
  }
  return settings.populationSize;
}

}  // namespace fit
}  // namespace tamru
