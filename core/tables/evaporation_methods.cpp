#include "core/tables/evaporation_methods.h"

#include <stdexcept>

#include "core/tables/choice_list.h"
#include "model/potential_evaporation.h"

namespace tamru {
namespace fit {

namespace {

const std::vector<EvaporationMethod> methods = {
    {"oudin",
     "Oudin et al. (2005): extraterrestrial radiation times (T + 5) / 100, "
     "0 where T + 5 is not above 0",
     temperatureEvaporation},
};

}  // namespace

const std::vector<EvaporationMethod>& evaporationMethods() { return methods; }

const EvaporationMethod& evaporationMethodNamed(const std::string& key) {
  for (const EvaporationMethod& method : methods) {
    if (key == method.key) {
      return method;
    }
  }
  throw std::invalid_argument("unknown evaporation method \"" + key +
                              "\": " + evaporationMethodChoices());
}

std::string evaporationMethodChoices() {
  return choiceList(methods,
                    [](const EvaporationMethod& method) { return method.key; });
}

const char* const evaporationMethodDescription =
    "compute the hourly potential evaporation from the air temperature T, "
    "for a dated forcing without E";
const char* const latitudeDescription =
    "latitude of the catchment, degrees north (-90 to 90), for the "
    "potential evaporation";
const char* const longitudeDescription =
    "longitude of the catchment, degrees east of Greenwich (-180 to 180; "
    "west is negative), for the potential evaporation";
const char* const utcOffsetDescription =
    "offset from UTC of the forcing's times when they carry none, e.g. "
    "+01:00 or -05 (Z for UTC), for the potential evaporation";

}  // namespace fit
}  // namespace tamru
