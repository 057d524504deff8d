#include "fit/forcing_options.h"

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
  command.add_flag("--snow", input.snow,
                   "run the degree-day snow routine before the model: the "
                   "forcing needs an air temperature column T (degC), and "
                   "the parameter file holds the snow parameters after the "
                   "model's");
}

Forcing readChosenForcing(const std::string& path,
                          const InputOptions& options, Problems& problems) {
  ForcingSource source;
  source.path = path;
  source.columns = parseForcingColumns(options.columns);
  if (!options.start.empty()) {
    source.start = readStartTime(options.start);
    if (!source.start) {
      throw ForcingFormatError("", unreadableStartTime(options.start));
    }
  }
  try {
    return readForcing(source, problems);
  } catch (const ForcingFormatError& error) {
    problems.report(error.file(), error.problem());
    return {};
  }
}

}  // namespace fit
}  // namespace tamru
