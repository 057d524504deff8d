#include "core/tables/objectives.h"

#include <algorithm>
#include <stdexcept>

#include "core/tables/choice_list.h"

namespace tamru {
namespace fit {

namespace {

// clang-format off
const std::array<ObjectiveRow, objectiveCount> table = {{
  {Objective::nse,      Statistic::nse,      Flows::plain, "SSe / SSo (1 - NSE)",             Reading::oneMinus, nullptr},
  {Objective::kge,      Statistic::kge,      Flows::plain, "the KGE distance (1 - KGE)",      Reading::oneMinus, nullptr},
  {Objective::kgePrime, Statistic::kgePrime, Flows::plain, "the KGE' distance (1 - KGE')",    Reading::oneMinus, nullptr},
  {Objective::nseLog,   Statistic::nse,      Flows::log,   "SSe / SSo of the log flows (1 - NSE log)", Reading::oneMinus, "log_nse"},
  {Objective::rmse,     Statistic::rmse,     Flows::plain, "RMSE",                            Reading::itself,   nullptr},
}};
// clang-format on

std::string withUnderscores(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

const std::array<ObjectiveRow, objectiveCount>& objectiveTable() {
  return table;
}

const ObjectiveRow& objectiveRow(Objective objective) {
  return table[static_cast<std::size_t>(objective)];
}

const ScoreRow& objectiveScore(Objective objective) {
  const ObjectiveRow& row = objectiveRow(objective);
  return scoreTable()[*scoreIndex(row.statistic, row.flows)];
}

const char* objectiveName(Objective objective) {
  return objectiveScore(objective).key;
}

std::optional<Objective> parseObjective(const std::string& name) {
  const std::string spelled = withUnderscores(name);
  for (const ObjectiveRow& row : table) {
    if (spelled == objectiveName(row.objective) ||
        (row.otherSpelling != nullptr && spelled == row.otherSpelling)) {
      return row.objective;
    }
  }
  return std::nullopt;
}

const std::vector<Objective>& allObjectives() {
  static const std::vector<Objective> all = [] {
    std::vector<Objective> list;
    for (const ObjectiveRow& row : table) list.push_back(row.objective);
    return list;
  }();
  return all;
}

Objective objectiveNamed(const std::string& name) {
  if (const std::optional<Objective> objective = parseObjective(name)) {
    return *objective;
  }
  throw std::invalid_argument("unknown objective \"" + name +
                              "\": " + objectiveChoices());
}

std::string objectiveChoices() {
  return choiceList(table, [](const ObjectiveRow& row) {
    return objectiveName(row.objective);
  });
}

std::optional<Objective> objectiveOf(const ScoreRow& row) {
  for (const ObjectiveRow& objective : objectiveTable()) {
    if (objective.statistic == row.statistic && objective.flows == row.flows) {
      return objective.objective;
    }
  }
  return std::nullopt;
}

double scoreFromObjective(Objective objective, double minimised) {
  return objectiveRow(objective).reading == Reading::itself ? minimised
                                                            : 1 - minimised;
}

}  // namespace fit
}  // namespace tamru
