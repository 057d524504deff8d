#include "core/tables/parameter_table.h"

#include <limits>

#include "core/tables/text_fields.h"

namespace tamru {
namespace fit {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Shares of an area or of a storage.
constexpr Domain share{0, 1, true, true};
// Storage capacities divide the storages: zero is no capacity.
constexpr Domain capacity{0, inf, false, false};
// The capacity curves raise to 1 / (1 + e) and e / (1 + e): a negative
// exponent turns the curve over and makes a dry step's share infinite.
constexpr Domain curveExponent{0, inf, true, false};
// A linear reservoir keeps a share of its outflow each step. Both ends are
// runs the model takes: 0 is no reservoir (each step's runoff leaves at
// once), 1 never releases it; beyond them the flow grows without bound or
// changes sign every step.
constexpr Domain recession{0, 1, true, true};
// Air temperatures a step can have: any finite value.
constexpr Domain temperature{-inf, inf, false, false};
// Factors and widths that scale a depth or a temperature: 0 turns the
// process off.
constexpr Domain nonNegative{0, inf, true, false};

}  // namespace

bool Domain::contains(double value) const {
  return (lowerIncluded ? value >= lower : value > lower) &&
         (upperIncluded ? value <= upper : value < upper);
}

std::string Domain::text() const {
  return (lowerIncluded ? "[" : "(") + shortestText(lower) + ", " +
         shortestText(upper) + (upperIncluded ? "]" : ")");
}

const ParameterTable& parameterTable() {
  static const ParameterTable table = {{
      // The pervious share 1 - f divides the peak tension capacity.
      {"imperviousFraction", "1", {0, 0.1},
       {0, 1, true, false}, "share of the catchment that is impervious"},
      // Fixed by default: the warm-up washes the start out.
      {"initialMoistureRatio", "1", {0.6, 0.6},
       share, "share of every storage filled at the start"},
      {"upperTensionCapacity", "mm", {5, 50},
       capacity, "tension-water capacity of the upper layer"},
      {"lowerTensionCapacity", "mm", {50, 150},
       capacity, "tension-water capacity of the lower layer"},
      {"deepTensionCapacity", "mm", {10, 100},
       capacity, "tension-water capacity of the deep layer"},
      {"tensionCurveExponent", "1", {0.1, 0.6},
       curveExponent, "exponent of the tension-water capacity curve"},
      {"evaporationFactor", "1", {0.5, 1.5},
       {0, inf, true, false}, "potential over pan evaporation"},
      {"deepEvaporationFactor", "1", {0.05, 0.3},
       share, "share of the remaining demand the deep layer meets"},
      {"freeWaterCapacity", "mm", {5, 60}, capacity,
       "free-water storage capacity"},
      {"freeWaterCurveExponent", "1", {0.5, 2},
       curveExponent, "exponent of the free-water capacity curve"},
      {"interflowOutflowRate", "h-1", {0.05, 0.7},
       share, "share of the free water leaving as interflow each hour"},
      {"groundwaterOutflowRate", "h-1",
       {0.01, 0.3}, share,
       "share of the free water leaving as groundwater flow each hour"},
      {"groundwaterRecession", "1", {0.9, 0.9999},
       recession, "hourly recession constant of the groundwater reservoir"},
      {"interflowRecession", "1", {0.5, 0.99},
       recession, "hourly recession constant of the interflow reservoir"},
      // The snow routine (docs/snow.md). The default bounds are the usual
      // ranges of Seibert and Vis (2012), Hydrol. Earth Syst. Sci. 16,
      // 3315-3325, where the routine has the parameter.
      {"thresholdTemperature", "degC", {-2, 0.5}, temperature,
       "middle of the band of mixed rain and snow, and the melt threshold"},
      {"thresholdInterval", "K", {0, 2}, nonNegative,
       "width of the band of mixed rain and snow"},
      {"snowfallCorrection", "1", {0.5, 0.9}, nonNegative,
       "snowfall over the precipitation falling as snow"},
      {"degreeDayFactor", "mm K-1 d-1", {0.5, 4}, nonNegative,
       "melt per degree above the threshold and per day"},
      // Fixed by default: a swing needs the dates of the steps.
      {"degreeDayAmplitude", "1", {0, 0}, share,
       "seasonal swing of the degree-day factor, a share of its mean"},
      {"refreezingCoefficient", "1", {0, 0.1}, nonNegative,
       "refreezing over melting at the same degrees below the threshold"},
      {"waterHoldingCapacity", "1", {0, 0.2}, nonNegative,
       "liquid water the pack holds, a share of its solid water"},
  }};
  return table;
}

std::vector<double> valuesOfRun(const Parameters& model,
                                const SnowParameters* snow) {
  std::vector<double> values(model.begin(), model.end());
  if (snow) values.insert(values.end(), snow->begin(), snow->end());
  return values;
}

std::optional<std::size_t> parameterIndex(const std::string& fileName) {
  const ParameterTable& table = parameterTable();
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (fileName == table[k].fileName) {
      return k;
    }
  }
  return std::nullopt;
}

}  // namespace fit
}  // namespace tamru
