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

// Precipitation, evaporation and observed discharge of every step.
Fingerprint forcingFingerprint(const Record& record);
Fingerprint catchmentFingerprint(const Catchment& catchment);
Fingerprint boundsFingerprint(const Bounds& bounds);

}  // namespace fit
}  // namespace tamru
