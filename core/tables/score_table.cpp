#include "core/tables/score_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <iterator>

namespace tamru {
namespace fit {

namespace {

using S = Statistic;
using F = Flows;
constexpr Better higher = Better::higher;
constexpr Better lower = Better::lower;
constexpr Better nearIdeal = Better::closerToIdeal;

// Of the log flows, only NSE, r and alpha: a change of the flows' unit
// shifts the log flows by a constant, which moves their means, and with them
// beta, gamma, KGE and KGE', but not their spread or correlation
// (docs/scores.md).
// clang-format off
const std::array<ScoreRow, scoreCount> table = {{
  {S::nse,      F::plain, "nse",       "NSE",   "Nash-Sutcliffe efficiency", "1", higher, 1, true, ""},
  {S::kge,      F::plain, "kge",       "KGE",   "Kling-Gupta efficiency (2009)", "1", higher, 1, true, ""},
  {S::r,        F::plain, "r",         "r",     "linear correlation (Pearson)", "1", higher, 1, true, ""},
  {S::alpha,    F::plain, "alpha",     "alpha", "variability ratio (simulated / observed standard deviation)", "1", nearIdeal, 1, true, ""},
  {S::beta,     F::plain, "beta",      "beta",  "bias ratio (simulated / observed mean)", "1", nearIdeal, 1, true, ""},
  {S::kgePrime, F::plain, "kge_prime", "KGE'",  "Kling-Gupta efficiency (2012)", "1", higher, 1, true, ""},
  {S::gamma,    F::plain, "gamma",     "gamma", "ratio of the coefficients of variation (simulated / observed)", "1", nearIdeal, 1, false, ""},
  {S::pbias,    F::plain, "pbias",     "PBIAS", "percent bias", "%", nearIdeal, 0, true, "positive: the model overestimates"},
  {S::rmse,     F::plain, "rmse",      "RMSE",  "root mean square error", "m3 s-1", lower, 0, true, ""},

  {S::nse,      F::squareRoot, "nse_sqrt",       "NSE sqrt",   "Nash-Sutcliffe efficiency of the square-root flows", "1", higher, 1, true, ""},
  {S::kge,      F::squareRoot, "kge_sqrt",       "KGE sqrt",   "Kling-Gupta efficiency (2009) of the square-root flows", "1", higher, 1, false, ""},
  {S::r,        F::squareRoot, "r_sqrt",         "r sqrt",     "linear correlation of the square-root flows", "1", higher, 1, false, ""},
  {S::alpha,    F::squareRoot, "alpha_sqrt",     "alpha sqrt", "variability ratio of the square-root flows", "1", nearIdeal, 1, false, ""},
  {S::beta,     F::squareRoot, "beta_sqrt",      "beta sqrt",  "bias ratio of the square-root flows", "1", nearIdeal, 1, false, ""},
  {S::kgePrime, F::squareRoot, "kge_prime_sqrt", "KGE' sqrt",  "Kling-Gupta efficiency (2012) of the square-root flows", "1", higher, 1, false, ""},
  {S::gamma,    F::squareRoot, "gamma_sqrt",     "gamma sqrt", "ratio of the coefficients of variation of the square-root flows", "1", nearIdeal, 1, false, ""},

  {S::nse,      F::log, "nse_log",   "NSE log",   "Nash-Sutcliffe efficiency of the log flows", "1", higher, 1, true, ""},
  {S::r,        F::log, "r_log",     "r log",     "linear correlation of the log flows", "1", higher, 1, false, ""},
  {S::alpha,    F::log, "alpha_log", "alpha log", "variability ratio of the log flows", "1", nearIdeal, 1, false, ""},

  {S::nse,      F::inverse, "nse_inverse",       "NSE inverse",   "Nash-Sutcliffe efficiency of the inverse flows", "1", higher, 1, false, ""},
  {S::kge,      F::inverse, "kge_inverse",       "KGE inverse",   "Kling-Gupta efficiency (2009) of the inverse flows", "1", higher, 1, false, ""},
  {S::r,        F::inverse, "r_inverse",         "r inverse",     "linear correlation of the inverse flows", "1", higher, 1, false, ""},
  {S::alpha,    F::inverse, "alpha_inverse",     "alpha inverse", "variability ratio of the inverse flows", "1", nearIdeal, 1, false, ""},
  {S::beta,     F::inverse, "beta_inverse",      "beta inverse",  "bias ratio of the inverse flows", "1", nearIdeal, 1, false, ""},
  {S::kgePrime, F::inverse, "kge_prime_inverse", "KGE' inverse",  "Kling-Gupta efficiency (2012) of the inverse flows", "1", higher, 1, false, ""},
  {S::gamma,    F::inverse, "gamma_inverse",     "gamma inverse", "ratio of the coefficients of variation of the inverse flows", "1", nearIdeal, 1, false, ""},
}};
// clang-format on

}  // namespace

const std::array<ScoreRow, scoreCount>& scoreTable() { return table; }

std::optional<std::size_t> scoreIndex(Statistic statistic, Flows flows) {
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (table[k].statistic == statistic && table[k].flows == flows) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> findScore(const std::string& key) {
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (key == table[k].key) return k;
  }
  return std::nullopt;
}

std::vector<std::size_t> scoresNamed(const std::string& keys) {
  std::vector<std::size_t> chosen;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = keys.find(',', at);
    const std::string key = keys.substr(at, comma - at);
    const std::optional<std::size_t> k = findScore(key);
    if (!k) {
      std::string known;
      for (const ScoreRow& row : table) {
        known += std::string(known.empty() ? "" : ", ") + row.key;
      }
      throw std::invalid_argument("unknown score \"" + key + "\": " + known);
    }
    if (std::find(chosen.begin(), chosen.end(), *k) != chosen.end()) {
      throw std::invalid_argument("the score " + key + " is given twice");
    }
    chosen.push_back(*k);
    if (comma == std::string::npos) return chosen;
    at = comma + 1;
  }
}

bool isDimensionless(const ScoreRow& row) {
  return std::strcmp(row.unit, "1") == 0 || std::strcmp(row.unit, "%") == 0;
}

}  // namespace fit
}  // namespace tamru
