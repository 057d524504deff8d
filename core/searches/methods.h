#pragma once
// The search methods, one row each: the table that search(), the command
// line's help and messages and the Python module's names all read. A new
// method is one row here and its search function.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

struct MethodRow {
  Method method;
  const char* key;          // as typed: "sceua"
  const char* name;         // as read: "shuffled complex evolution (SCE-UA)"
  const char* description;  // one line, what it does and suits
  // Whether its evaluations reach Problem::evaluate in batches of many
  // points (a generation, a complex step), so threads share them out.
  bool evaluatesBatches;
  // The evaluations of its first sample or generation for a problem of
  // `dimension` free dimensions: the smallest budget it accepts. Throws
  // std::invalid_argument for settings the method refuses.
  std::uint64_t (*minimumBudget)(const SearchSettings& settings,
                                 std::size_t dimension);
  SearchResult (*run)(Problem& problem, const SearchSettings& settings,
                      const Observer& observer, const Checkpoint* resume);
};

// Every method, in the order the doors list them.
const std::vector<MethodRow>& methodTable();
const MethodRow& methodRow(Method method);

// "sceua, dds, cmaes, sade or pso": the keys, for help texts and messages.
std::string methodKeysText();

// The method of a key as parseMethod reads it; std::invalid_argument
// ("unknown method "anneal": sceua, dds, ...") for any other text.
Method methodNamed(const std::string& name);

// Throws std::invalid_argument ("pso needs a budget of at least 130 here")
// when settings.budget is below the method's minimum for the dimension.
void checkMinimumBudget(const SearchSettings& settings, std::size_t dimension);

}  // namespace fit
}  // namespace tamru
