#include "core/jobs/potential_evaporation_input.h"

#include <cmath>
#include <stdexcept>

#include "core/jobs/request_checks.h"
#include "core/tables/evaporation_methods.h"
#include "core/tables/text_fields.h"
#include "model/potential_evaporation.h"

namespace tamru {
namespace fit {

namespace {

const char* const user = "the potential evaporation";

const EvaporationMethod& methodOf(const EvaporationRequest& request) {
  try {
    return evaporationMethodNamed(request.method);
  } catch (const std::invalid_argument& error) {
    throw RequestError(error.what());
  }
}

// A coordinate given, finite and within -limit to limit degrees.
double coordinate(const std::optional<double>& value, const char* name,
                  const char* sense, double limit) {
  const std::string range = "degrees " + std::string(sense) + ", " +
                            shortestText(-limit) + " to " +
                            shortestText(limit);
  if (!value) {
    throw RequestError(std::string(user) + " needs the " + name +
                       " of the catchment (" + range + ")");
  }
  if (!(std::abs(*value) <= limit)) {
    throw RequestError(std::string("the ") + name + " must be " + range +
                       ", not " + shortestText(*value));
  }
  return *value;
}

Site siteOf(const EvaporationRequest& request) {
  Site site;
  site.latitude = coordinate(request.latitude, "latitude", "north", 90);
  site.longitude = coordinate(request.longitude, "longitude", "east", 180);
  return site;
}

WrittenTime datedStart(const std::optional<WrittenTime>& start) {
  if (!start) {
    throw RequestError(
        std::string(user) +
        " follows the sun through the day and the year: the steps need "
        "times (a dated forcing, or a start time for data.txt)");
  }
  return *start;
}

// How a clock reads the stored times (shift), and its offset from UTC.
// Times without an offset are stored as their clock shows them.
struct Clock {
  Seconds shift{0};
  Seconds offset{0};
};

std::optional<Seconds> givenOffset(const EvaporationRequest& request) {
  if (request.utcOffset.empty()) {
    return std::nullopt;
  }
  const std::optional<Seconds> offset = readUtcOffset(request.utcOffset);
  if (!offset) {
    throw RequestError("the offset from UTC \"" + request.utcOffset +
                       "\" is none such as +01:00, +0530, -05 or Z");
  }
  return offset;
}

Clock clockOf(const WrittenTime& start, const std::optional<Seconds>& given) {
  if (start.zoning == TimeZoning::local) {
    if (!given) {
      throw RequestError(
          "the forcing's times carry no offset from UTC: " + std::string(user) +
          " needs their clock's offset (e.g. +01:00, or Z for UTC) to put "
          "the sun's noon on them");
    }
    return {Seconds{0}, *given};
  }
  if (given) {
    throw RequestError(
        "the forcing's times carry their own offset from UTC; another one "
        "given for them would be a second clock: leave it out");
  }
  return {start.offset, start.offset};
}

std::vector<double> hourlyEvaporation(const EvaporationMethod& method,
                                      const Site& site,
                                      const std::vector<double>& T,
                                      const WrittenTime& start,
                                      const Clock& clock) {
  constexpr Seconds halfStep = stepLength / 2;
  const double offsetHours = static_cast<double>(clock.offset.count()) / 3600.0;
  std::vector<double> evaporation(T.size());
  for (std::size_t k = 0; k < T.size(); ++k) {
    const ClockReading middle =
        readClock(timeOfStep(start.time, k + 1) + halfStep, clock.shift);
    const double radiation = extraterrestrialRadiation(
        site, {middle.dayOfYear, middle.hours, offsetHours});
    evaporation[k] = method.evaporation(radiation, T[k]);
  }
  return evaporation;
}

std::vector<double> checkedEvaporation(const EvaporationMethod& method,
                                       const Site& site,
                                       const std::vector<double>& T,
                                       std::size_t steps,
                                       const WrittenTime& start,
                                       const std::optional<Seconds>& given) {
  const Clock clock = clockOf(start, given);
  checkAirTemperatures(T.data(), T.size(), steps, user, start.time);
  return hourlyEvaporation(method, site, T, start, clock);
}

}  // namespace

std::vector<double> potentialEvaporation(const std::vector<double>& T,
                                         std::optional<WrittenTime> start,
                                         const EvaporationRequest& request) {
  const EvaporationMethod& method = methodOf(request);
  const Site site = siteOf(request);
  const std::optional<Seconds> given = givenOffset(request);
  const WrittenTime first = datedStart(start);
  return checkedEvaporation(method, site, T, T.size(), first, given);
}

void addPotentialEvaporation(Forcing& forcing,
                             const EvaporationRequest& request) {
  const EvaporationMethod& method = methodOf(request);
  const Site site = siteOf(request);
  const std::optional<Seconds> given = givenOffset(request);
  std::optional<WrittenTime> start;
  if (forcing.start) {
    start = WrittenTime{*forcing.start, forcing.zoning, forcing.offset};
  }
  const WrittenTime first = datedStart(start);
  if (!forcing.E0.empty()) {
    throw RequestError(
        "the forcing has an evaporation E of its own: " + std::string(user) +
        " is computed only for forcing without one (leave one of them out)");
  }
  forcing.E0 = checkedEvaporation(method, site, forcing.T, forcing.steps(),
                                  first, given);
}

}  // namespace fit
}  // namespace tamru
