#pragma once
// Fingerprints of the data a calibration works on: a 64-bit FNV-1a hash of
// the exact bytes of its numbers, so that a resume or a rerun can tell
// whether the data are still the same (not a protection against tampering).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

class Fingerprint {
 public:
  void add(const void* bytes, std::size_t size);
  void add(double value) { add(&value, sizeof value); }
  void add(std::uint64_t value) { add(&value, sizeof value); }
  std::uint64_t value() const { return hash_; }
  // "fnv1a64:" and sixteen lowercase hexadecimal digits.
  std::string text() const;

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

// Precipitation, evaporation and observed discharge of every step.
Fingerprint forcingFingerprint(const Record& record);
Fingerprint catchmentFingerprint(const Catchment& catchment);
Fingerprint boundsFingerprint(const Bounds& bounds);

}  // namespace fit
}  // namespace tamru
