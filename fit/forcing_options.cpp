#include "fit/forcing_options.h"

#include "core/jobs/potential_evaporation_input.h"
#include "core/jobs/request_checks.h"
#include "core/tables/evaporation_methods.h"
#include "formats/dated_forcing.h"
#include "formats/forcing_source.h"
#include "formats/hourly_time.h"

namespace tamru {
namespace fit {

void addForcingOptions(CLI::App& command, InputOptions& input) {
  command.add_option("--forcing", input.forcing,
                     "forcing file: data.txt, CSV with a header (time,P,E,Q) "
                     "or NetCDF with a CF time coordinate, told apart by "
                     "extension or content; default: data.txt in the folder");
  command.add_option("--start", input.start, forcingStartDescription);
  command.add_option("--columns", input.columns, forcingColumnsDescription);
  command.add_option("--pet", input.pet,
                     std::string(evaporationMethodDescription) + ": " +
                         evaporationMethodChoices());
  command.add_option("--latitude", input.latitude, latitudeDescription);
  command.add_option("--longitude", input.longitude, longitudeDescription);
  command.add_option("--utc-offset", input.utcOffset, utcOffsetDescription);
  command.add_flag("--snow", input.snow,
                   "run the degree-day snow routine before the model: the "
                   "forcing needs an air temperature column T (degC); a "
                   "parameter file then holds the snow parameters after the "
                   "model's, and a bounds file may bound them");
}

namespace {

// The forcing's evaporation from its T, when asked for; a request that
// cannot be served is an option's problem.
void addAskedEvaporation(Forcing& forcing, const InputOptions& options) {
  // A forcing that gave no step has had its problem reported.
  if (options.pet.empty() || forcing.steps() == 0) {
    return;
  }
  try {
    addPotentialEvaporation(forcing, {options.pet, options.latitude,
                                      options.longitude, options.utcOffset});
  } catch (const RequestError& error) {
    throw ForcingFormatError("", error.what());
  }
}

}  // namespace

Forcing readChosenForcing(const std::string& path,
                          const InputOptions& options, Problems& problems) {
  ForcingSource source;
  source.path = path;
  source.columns = parseForcingColumns(options.columns);
  source.columns.evaporationOptional = !options.pet.empty();
  if (!options.start.empty()) {
    source.start = readStartTime(options.start);
    if (!source.start) {
      throw ForcingFormatError("", unreadableStartTime(options.start));
    }
  }
  Forcing forcing;
  try {
    forcing = readForcing(source, problems);
  } catch (const ForcingFormatError& error) {
    problems.report(error.file(), error.problem());
    return {};
  }
  addAskedEvaporation(forcing, options);
  return forcing;
}

}  // namespace fit
}  // namespace tamru
