#pragma once
// Fingerprints of the data a calibration works on: the hash of the exact
// bytes of its numbers, so that a resume or a rerun can tell whether the
// data are still the same.

#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "formats/fingerprint_hash.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

// Precipitation, evaporation and observed discharge of every step, and the
// air temperature of a record with snow.
Fingerprint forcingFingerprint(const Record& record);
Fingerprint catchmentFingerprint(const Catchment& catchment);
// The bounds of the model's parameters, and with snow the snow routine's.
Fingerprint boundsFingerprint(const Bounds& bounds, bool snow = false);

}  // namespace fit
}  // namespace tamru
