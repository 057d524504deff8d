#pragma once
// The scores a report shows, one row each, in the order reports list them.
// What any door shows of a score (its key, label, long name, unit, which
// way is better, whether the short report has it) comes from this table;
// how a score is computed is in core/scores/scores.h.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamru {
namespace fit {

// What a score measures.
enum class Statistic { nse, kge, r, alpha, beta, kgePrime, gamma, pbias, rmse };

// Which flows a score compares: the flows themselves, or a transform of
// both series that weighs low flows more.
enum class Flows { plain, squareRoot, log, inverse };

// Which value of a score is best.
enum class Better { higher, lower, closerToIdeal };

struct ScoreRow {
  Statistic statistic;
  Flows flows;
  const char* key;       // scripts and Python: "kge_prime_sqrt"
  const char* label;     // reports: "KGE' sqrt"
  const char* longName;  // plots and file attributes
  const char* unit;      // UDUNITS-2: "1" for a ratio, "%", "m3 s-1"
  Better better;
  double ideal;      // the score of a perfect simulation
  bool headline;     // in the short report
  const char* note;  // what a reader must know beside the value, or ""
};

constexpr std::size_t scoreCount = 26;

// Every score, in report order.
const std::array<ScoreRow, scoreCount>& scoreTable();

// The position in scoreTable() of the score of statistic on flows; nothing
// when no report has that score.
std::optional<std::size_t> scoreIndex(Statistic statistic, Flows flows);

// The position of the score of that key; nothing for any other text.
std::optional<std::size_t> findScore(const std::string& key);

// The positions of a comma-separated list of keys ("nse,kge"), in the
// list's order, each once; std::invalid_argument naming an unknown key
// with every key, a key given twice, or an empty list.
std::vector<std::size_t> scoresNamed(const std::string& keys);

// True for a score without a unit of discharge: a ratio or a percentage.
bool isDimensionless(const ScoreRow& row);

}  // namespace fit
}  // namespace tamru
