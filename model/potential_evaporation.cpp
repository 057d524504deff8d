#include "model/potential_evaporation.h"

#include <algorithm>
#include <cmath>

namespace tamru {

namespace {

constexpr double pi = 3.14159265358979323846;
// The solar constant, MJ m-2 min-1.
constexpr double solarConstant = 0.0820;
// Latent heat of vaporisation, MJ kg-1, and density of water, kg m-3.
constexpr double latentHeat = 2.45;
constexpr double waterDensity = 1000.0;
constexpr double millimetresPerMetre = 1000.0;

// What stays the same through the hour: the sun's place for the day and
// the site's latitude.
struct SunAndSite {
  double relativeDistance;  // inverse relative distance Earth-Sun, dr
  double sinProduct;        // sin(latitude) sin(declination)
  double cosProduct;        // cos(latitude) cos(declination)
  double sunset;            // sunset hour angle, rad, 0 to pi
};

// The radiation from hour angle a to b (rad, within -pi to pi), of which
// only the part between sunrise and sunset counts. Rounding can leave the
// sliver of an hour at sunrise a hair below zero: it is zero.
double sunlitRadiation(const SunAndSite& sun, double a, double b) {
  a = std::clamp(a, -sun.sunset, sun.sunset);
  b = std::clamp(b, -sun.sunset, sun.sunset);
  if (!(a < b)) {
    return 0.0;
  }
  const double radiation =
      12.0 * 60.0 / pi * solarConstant * sun.relativeDistance *
      ((b - a) * sun.sinProduct + sun.cosProduct * (std::sin(b) - std::sin(a)));
  return std::max(0.0, radiation);
}

}  // namespace

double extraterrestrialRadiation(const Site& site, const ClockHour& hour) {
  const double day = hour.dayOfYear;
  const double yearAngle = 2.0 * pi / 365.0 * day;
  const double declination = 0.409 * std::sin(yearAngle - 1.39);
  const double latitude = pi / 180.0 * site.latitude;
  SunAndSite sun;
  sun.relativeDistance = 1.0 + 0.033 * std::cos(yearAngle);
  sun.sinProduct = std::sin(latitude) * std::sin(declination);
  sun.cosProduct = std::cos(latitude) * std::cos(declination);
  // Beyond the polar circles the sun may not rise (0) or not set (pi).
  sun.sunset = std::acos(
      std::clamp(-std::tan(latitude) * std::tan(declination), -1.0, 1.0));

  const double b = 2.0 * pi * (day - 81.0) / 364.0;
  const double seasonalCorrection =
      0.1645 * std::sin(2.0 * b) - 0.1255 * std::cos(b) - 0.025 * std::sin(b);
  // Longitudes west of Greenwich positive: the zone's centre and the site.
  const double zoneLongitude = -15.0 * hour.utcOffsetHours;
  const double siteLongitude = -site.longitude;
  const double middle =
      pi / 12.0 *
      ((hour.middle + 0.06667 * (zoneLongitude - siteLongitude) +
        seasonalCorrection) -
       12.0);
  // Solar noon at 0; a site far from its zone's centre can put the middle
  // of the hour more than half a day from it.
  const double angle = std::remainder(middle, 2.0 * pi);
  const double start = angle - pi / 24.0;
  const double end = angle + pi / 24.0;
  // An hour across solar midnight is two pieces, one on each side: the
  // sun may shine through it where it does not set.
  if (start < -pi) {
    return sunlitRadiation(sun, start + 2.0 * pi, pi) +
           sunlitRadiation(sun, -pi, end);
  }
  if (end > pi) {
    return sunlitRadiation(sun, start, pi) +
           sunlitRadiation(sun, -pi, end - 2.0 * pi);
  }
  return sunlitRadiation(sun, start, end);
}

double temperatureEvaporation(double radiation, double T) {
  if (std::isnan(T)) {
    return T;
  }
  if (!(T + 5.0 > 0.0)) {
    return 0.0;
  }
  return radiation / (latentHeat * waterDensity) * millimetresPerMetre *
         (T + 5.0) / 100.0;
}

}  // namespace tamru
