#pragma once
// Fingerprints of the data a calibration or a saved state works on: the
// hash of the exact bytes of its numbers, so that a resume, a rerun or a
// run that goes on from a saved state can tell whether the data are still
// the same.

#include <optional>

#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "formats/fingerprint_hash.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

// Precipitation, evaporation and observed discharge of every step, and the
// air temperature of a record with snow.
Fingerprint forcingFingerprint(const Record& record);
Fingerprint catchmentFingerprint(const Catchment& catchment);
// The bounds of the model's parameters, and with snow the snow routine's.
Fingerprint boundsFingerprint(const Bounds& bounds, bool snow = false);
// The parameters in the order of the parameter file, followed by the snow
// routine's for a run with snow.
Fingerprint parametersFingerprint(
    const Parameters& parameters,
    const std::optional<SnowParameters>& snow = std::nullopt);

}  // namespace fit
}  // namespace tamru
