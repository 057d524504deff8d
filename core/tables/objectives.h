#pragma once
// What calibration minimises: one row per objective. Each objective is one
// score of the report, so its key, label, long name and unit are that
// score's (core/tables/score_table.h); the row adds the value minimised and how the
// score is read back from it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/tables/score_table.h"

namespace tamru {
namespace fit {

enum class Objective { nse, kge, kgePrime, nseLog, rmse };

// How the score is read from the minimised value.
enum class Reading {
  oneMinus,  // score = 1 - minimised (NSE and KGE family)
  itself,    // score = minimised (RMSE)
};

struct ObjectiveRow {
  Objective objective;
  Statistic statistic;  // with flows, the score it optimises
  Flows flows;
  const char* minimised;  // the value minimised, in words
  Reading reading;
  const char* otherSpelling;  // accepted, never printed; nullptr if none
};

constexpr std::size_t objectiveCount = 5;

// What a calibration optimises when nothing is chosen; every door takes it.
constexpr Objective defaultObjective = Objective::kge;

// The objective of a name as parseObjective reads it; std::invalid_argument
// ("unknown objective "r2": nse, kge, ...") for any other text.
Objective objectiveNamed(const std::string& name);
// Every objective, in the order of the enum.
const std::array<ObjectiveRow, objectiveCount>& objectiveTable();
const ObjectiveRow& objectiveRow(Objective objective);
// The row of the score that objective optimises.
const ScoreRow& objectiveScore(Objective objective);

// The objective that optimises the score of row; nothing when none does.
std::optional<Objective> objectiveOf(const ScoreRow& row);

// Its score's key: "nse", "kge", "kge_prime", "nse_log", "rmse".
const char* objectiveName(Objective objective);
// The objective of a key, or of its other spelling, with '-' and '_' taken
// alike ("kge-prime", "log-nse"); nothing for any other text.
std::optional<Objective> parseObjective(const std::string& name);
// Every objective, in the order of the enum.
const std::vector<Objective>& allObjectives();
// The keys for messages and help: "nse, kge, kge_prime, nse_log or rmse".
std::string objectiveChoices();

// The score as users read it from a minimised value: 1 - value for the NSE
// and KGE family, the value itself for RMSE. Gives to the last bit the
// value of the same score in a ScoreReport. +infinity (an unusable or
// undefined simulation) becomes -infinity for the NSE and KGE family and
// stays +infinity for RMSE: the worst value either way, for traces; a
// report should say undefined instead.
double scoreFromObjective(Objective objective, double minimised);

}  // namespace fit
}  // namespace tamru
