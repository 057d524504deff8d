#pragma once
// How potential evaporation is computed for forcing without it: one row per
// method. Every door lists and names the methods from this table.

#include <string>
#include <vector>

namespace tamru {
namespace fit {

struct EvaporationMethod {
  const char* key;          // as options name it: "oudin"
  const char* description;  // for help
  // The evaporation of an hour (mm) from its extraterrestrial radiation
  // (MJ m-2) and air temperature (°C).
  double (*evaporation)(double radiation, double T);
};

// Every method, in the table's order.
const std::vector<EvaporationMethod>& evaporationMethods();

// The method of a key; std::invalid_argument ("unknown evaporation method
// "x": oudin") for any other text.
const EvaporationMethod& evaporationMethodNamed(const std::string& key);

// The keys for messages and help: "oudin".
std::string evaporationMethodChoices();

// What the evaporation options mean, for the help of every door.
extern const char* const evaporationMethodDescription;
extern const char* const latitudeDescription;
extern const char* const longitudeDescription;
extern const char* const utcOffsetDescription;

}  // namespace fit
}  // namespace tamru
