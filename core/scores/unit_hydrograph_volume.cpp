#include "core/scores/unit_hydrograph_volume.h"

#include <cmath>
#include <cstdio>

namespace tamru {
namespace fit {

namespace {

constexpr double cubicMetresPerOrdinate = 3600.0 / 10.0;  // a step, 10 mm
constexpr double cubicMetresPerMillimetreKm2 = 1000.0;

double sumOf(const std::vector<double>& ordinates) {
  double sum = 0;
  for (double ordinate : ordinates) sum += ordinate;
  return sum;
}

std::string digits(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

double unitHydrographVolumeRatio(const Catchment& catchment) {
  return sumOf(catchment.unitHydrograph) * cubicMetresPerOrdinate /
         (catchment.area * cubicMetresPerMillimetreKm2);
}

double volumeConservingSum(double area) {
  return area * cubicMetresPerMillimetreKm2 / cubicMetresPerOrdinate;
}

std::optional<std::string> unitHydrographVolumeWarning(
    const Catchment& catchment, const std::string& fileName) {
  const double ratio = unitHydrographVolumeRatio(catchment);
  if (std::fabs(ratio - 1) <= unitHydrographVolumeTolerance) {
    return std::nullopt;
  }
  return fileName + ": the unit hydrograph carries " + digits("%.3g", ratio) +
         " times the volume of the surface runoff: its ordinates (m³/s per "
         "10 mm) add up to " +
         digits("%g", sumOf(catchment.unitHydrograph)) + " where " +
         digits("%g", volumeConservingSum(catchment.area)) +
         " would conserve it over " + digits("%g", catchment.area) + " km²";
}

}  // namespace fit
}  // namespace tamru
