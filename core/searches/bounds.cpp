#include "core/searches/bounds.h"

#include <optional>
#include <vector>

#include "core/tables/text_fields.h"

namespace tamru {
namespace fit {

namespace {

std::string outsideDomain(const std::string& where, std::size_t k,
                          double value) {
  const ParameterRow& row = parameterTable()[k];
  return where + ": " + row.fileName + " " + shortestText(value) +
         " is outside its domain " + row.domain.text();
}

// The first bound of range outside parameter k's domain, if any.
std::optional<double> boundOutsideDomain(std::size_t k, const Range& range) {
  const Domain& domain = parameterTable()[k].domain;
  for (double value : {range.lower, range.upper}) {
    if (!domain.contains(value)) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

const Bounds& defaultBounds() {
  static const Bounds bounds = [] {
    Bounds defaults{};
    for (std::size_t k = 0; k < parameterCount; ++k) {
      defaults[k] = parameterTable()[k].defaultBounds;
    }
    return defaults;
  }();
  return bounds;
}

void checkBoundsInDomain(const Bounds& bounds, const std::string& where) {
  for (std::size_t k = 0; k < parameterCount; ++k) {
    if (const std::optional<double> value = boundOutsideDomain(k, bounds[k])) {
      throw BoundsError(outsideDomain(where, k, *value));
    }
  }
}

std::optional<std::string> parameterOutsideDomain(const Parameters& parameters,
                                                  const std::string& where) {
  for (std::size_t k = 0; k < parameterCount; ++k) {
    if (!parameterTable()[k].domain.contains(parameters[k])) {
      return outsideDomain(where, k, parameters[k]);
    }
  }
  return std::nullopt;
}

Bounds parseBounds(const std::string& text, const std::string& fileName) {
  Bounds bounds = defaultBounds();
  std::array<std::size_t, parameterCount> namedOn{};
  forEachFieldLine(text, fileName, [&](const FieldLine& line) {
    const std::vector<std::string>& fields = line.fields;
    const std::string& where = line.where;
    const std::optional<std::size_t> index = parameterIndex(fields[0]);
    if (!index) {
      throw BoundsError(where + ": unknown parameter \"" + fields[0] + "\"");
    }
    const std::size_t k = *index;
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
    if (const std::optional<double> value = boundOutsideDomain(k, range)) {
      throw BoundsError(outsideDomain(where, k, *value));
    }
    bounds[k] = range;
  });
  return bounds;
}

Bounds readBoundsFile(const std::string& path) {
  return parseBounds(readSmallFile<BoundsError>(path, maxBoundsFileSize), path);
}

std::string formatBounds(const Bounds& bounds) {
  std::string text;
  for (std::size_t k = 0; k < parameterCount; ++k) {
    text += parameterTable()[k].fileName;
    for (double value : {bounds[k].lower, bounds[k].upper}) {
      text += " " + shortestText(value);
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
