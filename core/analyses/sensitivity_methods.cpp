#include "core/analyses/sensitivity_methods.h"

#include <stdexcept>

namespace tamru {
namespace fit {

namespace {

// clang-format off
const std::vector<SensitivityMethodRow> table = {
  {SensitivityMethod::sobol, "sobol", "Sobol' variance-based indices",
   "first-order and total indices (second order on request) from a "
   "scrambled Sobol' sequence; N (k + 2) runs",
   {{{"S1", "first-order Sobol' index", "1"},
     {"S1_conf", "half-width of the first-order index's bootstrap interval", "1"},
     {"ST", "total Sobol' index", "1"},
     {"ST_conf", "half-width of the total index's bootstrap interval", "1"}}}},
  {SensitivityMethod::morris, "morris", "Morris elementary effects",
   "screening by the mean and spread of elementary effects along random "
   "trajectories; r (k + 1) runs",
   {{{"mu", "mean elementary effect", unitOfScore},
     {"mu_star", "mean absolute elementary effect", unitOfScore},
     {"sigma", "standard deviation of the elementary effects", unitOfScore},
     {"mu_star_conf", "half-width of the mean absolute effect's bootstrap interval", unitOfScore}}}},
};
// clang-format on

}  // namespace

const std::array<IndexColumn, 2> secondOrderColumns = {{
    {"S2", "second-order Sobol' index of the pair", "1"},
    {"S2_conf", "half-width of the second-order index's bootstrap interval",
     "1"},
}};

const std::vector<SensitivityMethodRow>& sensitivityMethodTable() {
  return table;
}

const SensitivityMethodRow& sensitivityMethodRow(SensitivityMethod method) {
  for (const SensitivityMethodRow& row : table) {
    if (row.method == method) return row;
  }
  throw std::invalid_argument("no such sensitivity method");
}

std::string sensitivityMethodKeysText() {
  std::string text;
  for (std::size_t k = 0; k < table.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == table.size() ? " or " : ", ");
    text += table[k].key;
  }
  return text;
}

SensitivityMethod sensitivityMethodNamed(const std::string& key) {
  for (const SensitivityMethodRow& row : table) {
    if (key == row.key) return row.method;
  }
  throw std::invalid_argument("unknown sensitivity method \"" + key +
                              "\": " + sensitivityMethodKeysText());
}

}  // namespace fit
}  // namespace tamru
