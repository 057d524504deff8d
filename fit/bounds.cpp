#include "fit/bounds.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "fit/text_fields.h"

namespace tamru {
namespace fit {

namespace {

std::size_t parameterIndex(const std::string& name) {
  for (std::size_t k = 0; k < parameterCount; ++k) {
    if (name == parameterNames[k]) {
      return k;
    }
  }
  return parameterCount;
}

}  // namespace

const Bounds& defaultBounds() {
  static const Bounds bounds = {{
      {0, 0.1},       // imperviousFraction
      {0.6, 0.6},     // initialMoistureRatio
      {5, 50},        // upperTensionCapacity (mm)
      {50, 150},      // lowerTensionCapacity (mm)
      {10, 100},      // deepTensionCapacity (mm)
      {0.1, 0.6},     // tensionCurveExponent
      {0.5, 1.5},     // evaporationFactor
      {0.05, 0.3},    // deepEvaporationFactor
      {5, 60},        // freeWaterCapacity (mm)
      {0.5, 2},       // freeWaterCurveExponent
      {0.05, 0.7},    // interflowOutflowRate (per hour)
      {0.01, 0.3},    // groundwaterOutflowRate (per hour)
      {0.9, 0.9999},  // groundwaterRecession (per hour)
      {0.5, 0.99},    // interflowRecession (per hour)
  }};
  return bounds;
}

Bounds parseBounds(const std::string& text, const std::string& fileName) {
  Bounds bounds = defaultBounds();
  std::array<std::size_t, parameterCount> namedOn{};
  forEachFieldLine(text, fileName, [&](const FieldLine& line) {
    const std::vector<std::string>& fields = line.fields;
    const std::string& where = line.where;
    const std::size_t k = parameterIndex(fields[0]);
    if (k == parameterCount) {
      throw BoundsError(where + ": unknown parameter \"" + fields[0] + "\"");
    }
    if (namedOn[k] != 0) {
      throw BoundsError(where + ": " + fields[0] +
                        " is already given on line " +
                        std::to_string(namedOn[k]));
    }
    namedOn[k] = line.number;
    if (fields.size() != 2 && fields.size() != 3) {
      throw BoundsError(where + ": " + fields[0] +
                        " needs a lower and an upper bound, or one fixed "
                        "value");
    }
    std::array<double, 2> values{};
    for (std::size_t v = 1; v < fields.size(); ++v) {
      const std::optional<double> value = finiteNumber(fields[v]);
      if (!value) {
        throw BoundsError(where + ": \"" + fields[v] +
                          "\" is not a finite number");
      }
      values[v - 1] = *value;
    }
    const Range range{values[0], fields.size() == 3 ? values[1] : values[0]};
    if (range.lower > range.upper) {
      throw BoundsError(where + ": the lower bound of " + fields[0] +
                        " is above its upper bound");
    }
    bounds[k] = range;
  });
  return bounds;
}

Bounds readBoundsFile(const std::string& path) {
  const std::optional<std::string> text = readTextFile(path);
  if (!text) {
    throw BoundsError(path + ": cannot open: " + std::strerror(errno));
  }
  return parseBounds(*text, path);
}

std::string formatBounds(const Bounds& bounds) {
  std::string text;
  for (std::size_t k = 0; k < parameterCount; ++k) {
    char number[64];
    text += parameterNames[k];
    for (double value : {bounds[k].lower, bounds[k].upper}) {
      *std::to_chars(number, number + sizeof number, value).ptr = '\0';
      text += std::string(" ") + number;
      if (bounds[k].fixed()) {
        break;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace fit
}  // namespace tamru
