#include "core/tables/likelihoods.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/tables/choice_list.h"

namespace tamru {
namespace fit {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A standard deviation divides the residuals: it must be above zero.
constexpr Domain spread{0, inf, false, false};
// The growth of the spread with the flow: zero is a constant spread.
constexpr Domain growth{0, inf, true, false};
// The lag-one correlation of a stationary process lies strictly inside
// (-1, 1): at either end its stationary variance 1 / (1 - phi^2) is
// infinite.
constexpr Domain correlation{-1, 1, false, false};

// Default bounds for a catchment of tens of km² whose flows are a few m3/s;
// a bounds file names them to widen or narrow them.
// clang-format off
const std::array<ErrorParameterRow, errorParameterCount> errorTable = {{
  {ErrorParameter::sigma,  "sigma",  "m3 s-1", {0.001, 10}, spread,
   "standard deviation of the flow errors"},
  {ErrorParameter::sigma0, "sigma0", "m3 s-1", {0.001, 5},  spread,
   "standard deviation of the flow errors at zero simulated flow"},
  {ErrorParameter::sigma1, "sigma1", "1",      {0, 1},      growth,
   "growth of the errors' standard deviation with the simulated flow"},
  {ErrorParameter::phi,    "phi",    "1",      {0, 0.99},   correlation,
   "lag-one autocorrelation of the standardised errors"},
}};

const std::array<LikelihoodRow, likelihoodCount> table = {{
  {Likelihood::gaussian, "gaussian",
   "independent normal errors of one standard deviation",
   {ErrorParameter::sigma}},
  {Likelihood::heteroscedastic, "heteroscedastic",
   "independent normal errors whose standard deviation grows with the "
   "simulated flow",
   {ErrorParameter::sigma0, ErrorParameter::sigma1}},
  {Likelihood::heteroscedasticAr1, "heteroscedastic_ar1",
   "heteroscedastic errors whose standardised values follow a lag-one "
   "autoregression",
   {ErrorParameter::sigma0, ErrorParameter::sigma1, ErrorParameter::phi}},
}};
// clang-format on

}  // namespace

const std::array<ErrorParameterRow, errorParameterCount>&
errorParameterTable() {
  return errorTable;
}

const ErrorParameterRow& errorParameterRow(ErrorParameter parameter) {
  return errorTable[static_cast<std::size_t>(parameter)];
}

std::optional<ErrorParameter> errorParameterNamed(const std::string& name) {
  for (const ErrorParameterRow& row : errorTable) {
    if (name == row.name) return row.parameter;
  }
  return std::nullopt;
}

const std::array<LikelihoodRow, likelihoodCount>& likelihoodTable() {
  return table;
}

const LikelihoodRow& likelihoodRow(Likelihood likelihood) {
  return table[static_cast<std::size_t>(likelihood)];
}

const char* likelihoodKey(Likelihood likelihood) {
  return likelihoodRow(likelihood).key;
}

Likelihood likelihoodNamed(const std::string& key) {
  std::string spelled = key;
  std::replace(spelled.begin(), spelled.end(), '-', '_');
  for (const LikelihoodRow& row : table) {
    if (spelled == row.key) return row.likelihood;
  }
  throw std::invalid_argument("unknown likelihood \"" + key +
                              "\": " + likelihoodChoices());
}

std::string likelihoodChoices() {
  return choiceList(table, [](const LikelihoodRow& row) { return row.key; });
}

std::string likelihoodHelp() {
  std::string text;
  for (const LikelihoodRow& row : table) {
    text += std::string(text.empty() ? "" : "; ") + row.key + ": " +
            row.description + " (";
    for (std::size_t k = 0; k < row.errors.size(); ++k) {
      text += std::string(k == 0 ? "" : ", ") +
              errorParameterRow(row.errors[k]).name;
    }
    text += ")";
  }
  return text;
}

}  // namespace fit
}  // namespace tamru
