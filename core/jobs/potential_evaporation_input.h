#pragma once
// The potential evaporation that drives the model when the forcing has an
// air temperature but no evaporation: the checks of the request and the
// hourly series, the same for every door.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/forcing_file.h"
#include "formats/hourly_time.h"
#include "formats/time_point.h"

namespace tamru {
namespace fit {

// What a door was asked for. latitude and longitude in degrees, north and
// east positive; utcOffset, as times write it ("+01:00", "-05", "Z"), is
// the clock of times written without an offset (times with one carry
// their own); empty: none given.
struct EvaporationRequest {
  std::string method;  // a key of the evaporation method table
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string utcOffset;
};

// The potential evaporation (mm) of each of the hours whose air
// temperatures (°C) are T, the first hour starting at start (how its time
// was written tells the clock: UTC, its offset, or none, for which the
// request's utcOffset is needed). Every step is the hour that starts at its
// time; the sun is taken at the middle of the hour. RequestError, before
// any value is computed, for an unknown method, a missing latitude or
// longitude or one out of range, an offset that cannot be read, undated
// steps (no start), a clock that is not known or is given twice, and a
// temperature checkAirTemperatures refuses.
std::vector<double> potentialEvaporation(const std::vector<double>& T,
                                         std::optional<WrittenTime> start,
                                         const EvaporationRequest& request);

// The forcing's evaporation E0 computed from its T as potentialEvaporation
// does; RequestError as it says, and for forcing that has an evaporation
// of its own (which of the two would drive the model is no guess to make).
void addPotentialEvaporation(Forcing& forcing,
                             const EvaporationRequest& request);

}  // namespace fit
}  // namespace tamru
