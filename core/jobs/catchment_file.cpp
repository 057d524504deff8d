#include "core/jobs/catchment_file.h"

#include <optional>
#include <vector>

#include "core/tables/text_fields.h"

namespace tamru {
namespace fit {

namespace {

std::vector<double> numbersOf(const std::vector<std::string>& fields,
                              std::size_t from, const std::string& where) {
  std::vector<double> numbers;
  for (std::size_t k = from; k < fields.size(); ++k) {
    const std::optional<double> value = finiteNumber(fields[k]);
    if (!value) {
      throw CatchmentError(where + ": \"" + fields[k] +
                           "\" is not a finite number");
    }
    numbers.push_back(*value);
  }
  return numbers;
}

// Ordinates spread the surface runoff over the following steps: a negative
// one would take water out of the stream.
std::vector<double> ordinatesOf(const std::vector<std::string>& fields,
                                std::size_t from, const std::string& where) {
  std::vector<double> ordinates = numbersOf(fields, from, where);
  for (double ordinate : ordinates) {
    if (ordinate < 0) {
      throw CatchmentError(where + ": the unit-hydrograph ordinate " +
                           shortestText(ordinate) +
                           " is outside its domain [0, inf)");
    }
  }
  return ordinates;
}

}  // namespace

Catchment parseCatchment(const std::string& text, const std::string& fileName) {
  std::optional<double> area;
  std::optional<std::vector<double>> ordinates;
  bool continuingOrdinates = false;
  forEachFieldLine(text, fileName, [&](const FieldLine& line) {
    const std::vector<std::string>& fields = line.fields;
    const std::string& where = line.where;
    if (continuingOrdinates && finiteNumber(fields[0])) {
      for (double value : ordinatesOf(fields, 0, where)) {
        ordinates->push_back(value);
      }
      return;
    }
    continuingOrdinates = false;
    if (fields[0] == "area" && !area) {
      const std::vector<double> numbers = numbersOf(fields, 1, where);
      if (numbers.size() != 1 || !(numbers[0] > 0)) {
        throw CatchmentError(where + ": area needs one positive number (km²)");
      }
      area = numbers[0];
    } else if (fields[0] == "unitHydrograph" && !ordinates) {
      ordinates = ordinatesOf(fields, 1, where);
      continuingOrdinates = true;
    } else {
      throw CatchmentError(where + ": \"" + fields[0] +
                           "\" is not expected here: give area and "
                           "unitHydrograph once each");
    }
  });
  if (!area || !ordinates || ordinates->empty()) {
    throw CatchmentError(fileName +
                         ": needs an area and at least one unit-hydrograph "
                         "ordinate");
  }
  return Catchment{*area, *ordinates};
}

Catchment readCatchmentFile(const std::string& path) {
  return parseCatchment(
      readSmallFile<CatchmentError>(path, maxCatchmentFileSize), path);
}

}  // namespace fit
}  // namespace tamru
