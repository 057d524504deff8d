#include "core/searches/bounds.h"

#include <functional>
#include <map>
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
    for (std::size_t k = 0; k < tableParameterCount; ++k) {
      defaults[k] = parameterTable()[k].defaultBounds;
    }
    return defaults;
  }();
  return bounds;
}

void checkBoundsInDomain(const Bounds& bounds, const std::string& where) {
  for (std::size_t k = 0; k < tableParameterCount; ++k) {
    if (const std::optional<double> value = boundOutsideDomain(k, bounds[k])) {
      throw BoundsError(outsideDomain(where, k, *value));
    }
  }
}

namespace {

// The first of count values, the parameters of the table's rows from
// first on, outside its domain.
std::optional<std::string> valueOutsideDomain(const double* values,
                                              std::size_t first,
                                              std::size_t count,
                                              const std::string& where) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!parameterTable()[first + k].domain.contains(values[k])) {
      return outsideDomain(where, first + k, values[k]);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parameterOutsideDomain(const Parameters& parameters,
                                                  const std::string& where) {
  return valueOutsideDomain(parameters.data(), 0, parameterCount, where);
}

std::optional<std::string> snowParameterOutsideDomain(
    const SnowParameters& parameters, const std::string& where) {
  return valueOutsideDomain(parameters.data(), parameterCount,
                            snowParameterCount, where);
}

namespace {

// Where a bounds line's name puts its range, and the domain it must keep.
struct BoundSlot {
  Range* range;
  const Domain* domain;
  std::size_t key;  // of the name, for lines that repeat it
};

using SlotOf = std::function<std::optional<BoundSlot>(const std::string&)>;

void readRanges(const std::string& text, const std::string& fileName,
                const SlotOf& slotOf) {
  std::map<std::size_t, std::size_t> namedOn;
  forEachFieldLine(text, fileName, [&](const FieldLine& line) {
    const std::vector<std::string>& fields = line.fields;
    const std::string& where = line.where;
    const std::optional<BoundSlot> slot = slotOf(fields[0]);
    if (!slot) {
      throw BoundsError(where + ": unknown parameter \"" + fields[0] + "\"");
    }
    const auto [given, first] = namedOn.emplace(slot->key, line.number);
    if (!first) {
      throw BoundsError(where + ": " + fields[0] +
                        " is already given on line " +
                        std::to_string(given->second));
    }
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
    for (double value : {range.lower, range.upper}) {
      if (!slot->domain->contains(value)) {
        throw BoundsError(where + ": " + fields[0] + " " +
                          shortestText(value) + " is outside its domain " +
                          slot->domain->text());
      }
    }
    *slot->range = range;
  });
}

SlotOf parameterSlots(Bounds& bounds) {
  return [&bounds](const std::string& name) -> std::optional<BoundSlot> {
    const std::optional<std::size_t> k = parameterIndex(name);
    if (!k) return std::nullopt;
    return BoundSlot{&bounds[*k], &parameterTable()[*k].domain, *k};
  };
}

}  // namespace

Bounds parseBounds(const std::string& text, const std::string& fileName) {
  Bounds bounds = defaultBounds();
  readRanges(text, fileName, parameterSlots(bounds));
  return bounds;
}

const ErrorBounds& defaultErrorBounds() {
  static const ErrorBounds bounds = [] {
    ErrorBounds defaults{};
    for (std::size_t k = 0; k < errorParameterCount; ++k) {
      defaults[k] = errorParameterTable()[k].defaultBounds;
    }
    return defaults;
  }();
  return bounds;
}

SamplingBounds parseSamplingBounds(const std::string& text,
                                   const std::string& fileName) {
  SamplingBounds bounds;
  const SlotOf parameterSlot = parameterSlots(bounds.parameters);
  readRanges(text, fileName,
             [&](const std::string& name) -> std::optional<BoundSlot> {
               if (const auto slot = parameterSlot(name)) return slot;
               const std::optional<ErrorParameter> e = errorParameterNamed(name);
               if (!e) return std::nullopt;
               const std::size_t k = static_cast<std::size_t>(*e);
               return BoundSlot{&bounds.errors[k],
                                &errorParameterRow(*e).domain,
                                tableParameterCount + k};
             });
  return bounds;
}

SamplingBounds readSamplingBoundsFile(const std::string& path) {
  return parseSamplingBounds(
      readSmallFile<BoundsError>(path, maxBoundsFileSize), path);
}

Bounds readBoundsFile(const std::string& path) {
  return parseBounds(readSmallFile<BoundsError>(path, maxBoundsFileSize), path);
}

std::optional<std::string> changedSnowBounds(const Bounds& bounds) {
  for (std::size_t k = parameterCount; k < tableParameterCount; ++k) {
    const Range& given = bounds[k];
    const Range& usual = defaultBounds()[k];
    if (given.lower != usual.lower || given.upper != usual.upper) {
      return std::string(parameterTable()[k].fileName);
    }
  }
  return std::nullopt;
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
