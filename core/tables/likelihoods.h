#pragma once
// How sampling weighs a simulation against the observations: one row per
// likelihood, each with the error parameters it samples beside the
// model's. The error parameters' names, units, domains and default bounds
// live here; every door derives its help, messages and columns from this
// table. The formulas are in core/scores/log_likelihood.h and
// docs/sampling.md.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/tables/parameter_table.h"

namespace tamru {
namespace fit {

enum class Likelihood { gaussian, heteroscedastic, heteroscedasticAr1 };

// The error parameters, rows of errorParameterTable().
enum class ErrorParameter { sigma, sigma0, sigma1, phi };
constexpr std::size_t errorParameterCount = 4;

struct ErrorParameterRow {
  ErrorParameter parameter;
  const char* name;  // as in the bounds file and the draws' columns
  const char* unit;  // UDUNITS-2
  Range defaultBounds;
  Domain domain;
  const char* description;
};

struct LikelihoodRow {
  Likelihood likelihood;
  const char* key;
  const char* description;
  // What it samples besides the model's parameters, in the order of the
  // draws' columns.
  std::vector<ErrorParameter> errors;
};

constexpr std::size_t likelihoodCount = 3;

// What sampling weighs with when nothing is chosen; every door takes it.
constexpr Likelihood defaultLikelihood = Likelihood::gaussian;

const std::array<ErrorParameterRow, errorParameterCount>&
errorParameterTable();
const ErrorParameterRow& errorParameterRow(ErrorParameter parameter);
// The error parameter of a name; nothing for any other text.
std::optional<ErrorParameter> errorParameterNamed(const std::string& name);

const std::array<LikelihoodRow, likelihoodCount>& likelihoodTable();
const LikelihoodRow& likelihoodRow(Likelihood likelihood);
const char* likelihoodKey(Likelihood likelihood);
// The likelihood of a key, '-' and '_' taken alike; std::invalid_argument
// ("unknown likelihood "x": gaussian, ...") for any other text.
Likelihood likelihoodNamed(const std::string& key);
// "gaussian, heteroscedastic or heteroscedastic_ar1".
std::string likelihoodChoices();
// Each key with its description and error parameters, for help.
std::string likelihoodHelp();

}  // namespace fit
}  // namespace tamru
