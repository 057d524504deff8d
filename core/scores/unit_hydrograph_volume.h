#pragma once
// What a unit hydrograph carries to the outlet. Its ordinates are the
// discharge (m³/s) that 10 mm of surface runoff gives at each lag of one
// hour, so 1 mm gives sum(ordinates) / 10 m³/s over the lags, that is
// sum(ordinates) × 360 m³, against the area × 1000 m³ of one millimetre over
// the catchment. A hydrograph drawn for another area, or in other units,
// multiplies the surface runoff's volume without any other sign of it.

#include <optional>
#include <string>

#include "model/catchment.h"

namespace tamru {
namespace fit {

// The outlet's volume of the surface runoff over the runoff's own volume:
// 1 for a hydrograph that conserves volume.
double unitHydrographVolumeRatio(const Catchment& catchment);

// The ordinates' sum that conserves volume over the catchment's area.
double volumeConservingSum(double area);

// Ratios further than this from 1 are worth a warning: ordinates rounded to
// one decimal stay well within it.
constexpr double unitHydrographVolumeTolerance = 0.05;

// Why the unit hydrograph of a catchment read from fileName does not
// conserve volume, or nothing when it does within the tolerance.
std::optional<std::string> unitHydrographVolumeWarning(
    const Catchment& catchment, const std::string& fileName);

}  // namespace fit
}  // namespace tamru
