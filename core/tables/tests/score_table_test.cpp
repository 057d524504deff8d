#include "core/tables/score_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tables/objectives.h"

namespace tamru {
namespace fit {
namespace {

// Keys are what Python attributes, CSV columns and NetCDF variables carry.
TEST(ScoreTable, KeysAndLabelsAreUniqueAndKeysAreIdentifiers) {
  std::set<std::string> keys, labels;
  for (const ScoreRow& row : scoreTable()) {
    SCOPED_TRACE(row.key);
    ASSERT_NE(row.key, nullptr);
    EXPECT_TRUE(keys.insert(row.key).second);
    EXPECT_TRUE(labels.insert(row.label).second);
    for (char c : std::string(row.key)) {
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_') << c;
    }
    EXPECT_NE(std::string(row.longName), "");
  }
}

TEST(ScoreTable, EveryScoreIsFoundByItsStatisticAndFlowsAndByItsKey) {
  for (std::size_t k = 0; k < scoreCount; ++k) {
    const ScoreRow& row = scoreTable()[k];
    SCOPED_TRACE(row.key);
    EXPECT_EQ(scoreIndex(row.statistic, row.flows), k);
    EXPECT_EQ(findScore(row.key), k);
  }
  EXPECT_FALSE(findScore("kge_log").has_value());
  EXPECT_FALSE(scoreIndex(Statistic::kge, Flows::log).has_value());
  EXPECT_FALSE(scoreIndex(Statistic::rmse, Flows::inverse).has_value());
}

// A list of keys is read in its order; a key unknown, given twice or
// empty is refused with what is wrong.
TEST(ScoreTable, ListsOfKeys) {
  struct Case {
    const char* text;
    std::vector<std::size_t> rows;  // empty: refused
    const char* message;
  };
  const std::vector<Case> cases = {
      {"nse", {0}, ""},
      {"kge,nse", {1, 0}, ""},
      {"nse_log,rmse,gamma_inverse", {16, 8, 25}, ""},
      {"nse,nse", {}, "the score nse is given twice"},
      {"nse,,kge", {}, "unknown score \"\": nse, kge, "},
      {"", {}, "unknown score \"\": nse, kge, "},
      {"nse,", {}, "unknown score \"\": nse, kge, "},
      {"NSE", {}, "unknown score \"NSE\": nse, kge, "},
      {"nse kge", {}, "unknown score \"nse kge\": nse, kge, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.rows.empty()) {
      EXPECT_EQ(scoresNamed(c.text), c.rows);
      continue;
    }
    try {
      scoresNamed(c.text);
      ADD_FAILURE() << "not refused";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what();
    }
  }
}

// The short report: NSE, KGE with its parts, KGE', PBIAS, RMSE and NSE of
// the square-root and log flows, in that order.
TEST(ScoreTable, HeadlineScoresInReportOrder) {
  std::vector<std::string> headline;
  for (const ScoreRow& row : scoreTable()) {
    if (row.headline) headline.push_back(row.key);
  }
  EXPECT_EQ(headline, (std::vector<std::string>{
                          "nse", "kge", "r", "alpha", "beta", "kge_prime",
                          "pbias", "rmse", "nse_sqrt", "nse_log"}));
}

// Only RMSE carries the flows' unit.
TEST(ScoreTable, DimensionlessScores) {
  for (const ScoreRow& row : scoreTable()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(isDimensionless(row), row.statistic != Statistic::rmse);
  }
}

// Each objective names a score of the table, and reads back as it: 1 - v
// for the efficiencies whose best is 1, v for RMSE whose best is 0.
TEST(ObjectiveTable, EachObjectiveIsAScoreOfTheTable) {
  for (const ObjectiveRow& row : objectiveTable()) {
    const ScoreRow& score = objectiveScore(row.objective);
    SCOPED_TRACE(score.key);
    EXPECT_EQ(&objectiveRow(row.objective), &row);
    EXPECT_EQ(parseObjective(score.key), row.objective);
    EXPECT_EQ(scoreFromObjective(row.objective, 0), score.ideal);
    EXPECT_NE(score.better, Better::closerToIdeal);
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
