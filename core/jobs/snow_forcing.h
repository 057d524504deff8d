#pragma once
// What a run with the snow routine reads from a forcing besides its depths:
// the air temperature of every step and, when the steps are dated, where
// each lies in the year.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/forcing_file.h"
#include "formats/time_point.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {

// The seasonal sine of the degree-day factor (seasonalMeltSine) at each of
// steps hourly steps from start; empty without a start.
std::vector<double> seasonalSines(std::optional<TimePoint> start,
                                  std::size_t steps);

// The seasonal sines of a forcing's steps, kept beside it for a run with
// snow.
struct SnowAir {
  std::vector<double> season;  // empty when the steps have no dates
  // The forcing's temperatures with these sines.
  AirTemperature of(const Forcing& forcing) const;
};

// The air of a forcing for a run with snow; RequestError naming file when
// the forcing has no air temperature.
SnowAir snowAirOf(const Forcing& forcing, const std::string& file);

}  // namespace fit
}  // namespace tamru
