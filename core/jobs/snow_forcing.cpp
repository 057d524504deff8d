#include "core/jobs/snow_forcing.h"

#include "core/jobs/request_checks.h"
#include "formats/hourly_time.h"
#include "model/snow_routine.h"

namespace tamru {
namespace fit {

std::vector<double> seasonalSines(std::optional<TimePoint> start,
                                  std::size_t steps) {
  std::vector<double> sines;
  if (!start) return sines;
  sines.reserve(steps);
  for (std::size_t step = 1; step <= steps; ++step) {
    sines.push_back(seasonalMeltSine(dayOfYear(timeOfStep(*start, step))));
  }
  return sines;
}

AirTemperature SnowAir::of(const Forcing& forcing) const {
  return {forcing.T.data(), season.empty() ? nullptr : season.data()};
}

SnowAir snowAirOf(const Forcing& forcing, const std::string& file) {
  if (forcing.T.size() != forcing.steps() || forcing.steps() == 0) {
    throw RequestError(file +
                       ": the snow routine needs the air temperature of "
                       "every step, and the forcing has no column T (another "
                       "name goes with --columns T=NAME)");
  }
  return {seasonalSines(forcing.start, forcing.steps())};
}

}  // namespace fit
}  // namespace tamru
