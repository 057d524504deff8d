#include "core/searches/methods.h"

#include <stdexcept>

#include "core/searches/dds.h"
#include "core/tables/choice_list.h"
#include "core/searches/pagmo_search.h"
#include "core/searches/sce_ua.h"

namespace tamru {
namespace fit {

const std::vector<MethodRow>& methodTable() {
  static const std::vector<MethodRow> table = {
      {Method::sceua, "sceua", "shuffled complex evolution (SCE-UA)",
       "complexes of points evolved by reflection and shuffled; robust, slow "
       "to start",
       true, sceUaFirstSample, searchWithSceUa},
      {Method::dds, "dds", "dynamically dimensioned search (DDS)",
       "one point at a time, from global to local as the budget is spent; "
       "strong on small budgets",
       false, ddsFirstSample, searchWithDds},
      {Method::cmaes, "cmaes",
       "covariance matrix adaptation evolution strategy (CMA-ES)",
       "adapts a normal distribution to the best points, restarting with a "
       "doubled population when it converges early",
       true, pagmoFirstGeneration, searchWithPagmo},
      {Method::sade, "sade", "self-adaptive differential evolution (SADE)",
       "differential evolution adapting its own weights", true,
       pagmoFirstGeneration, searchWithPagmo},
      {Method::pso, "pso", "generational particle swarm (PSO)",
       "particles drawn to their own and their neighbours' best points", true,
       pagmoFirstGeneration, searchWithPagmo},
  };
  return table;
}

const MethodRow& methodRow(Method method) {
  for (const MethodRow& row : methodTable()) {
    if (row.method == method) return row;
  }
  throw std::logic_error("a method without a row in the method table");
}

const char* methodKey(Method method) { return methodRow(method).key; }

std::optional<Method> parseMethod(const std::string& name) {
  for (const MethodRow& row : methodTable()) {
    if (name == row.key) return row.method;
  }
  return std::nullopt;
}

const std::vector<Method>& allMethods() {
  static const std::vector<Method> all = [] {
    std::vector<Method> methods;
    for (const MethodRow& row : methodTable()) methods.push_back(row.method);
    return methods;
  }();
  return all;
}

std::string methodKeysText() {
  return choiceList(methodTable(),
                    [](const MethodRow& row) { return std::string(row.key); });
}

Method methodNamed(const std::string& name) {
  if (const std::optional<Method> method = parseMethod(name)) {
    return *method;
  }
  throw std::invalid_argument("unknown method \"" + name +
                              "\": " + methodKeysText());
}

void checkMinimumBudget(const SearchSettings& settings,
                        std::size_t dimension) {
  const MethodRow& row = methodRow(settings.method);
  const std::uint64_t minimum = row.minimumBudget(settings, dimension);
  if (settings.budget < minimum) {
    throw std::invalid_argument(std::string(row.key) +
                                " needs a budget of at least " +
                                std::to_string(minimum) + " here");
  }
}

}  // namespace fit
}  // namespace tamru
