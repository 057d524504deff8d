#include "core/jobs/fingerprint.h"

#include <cstdio>

namespace tamru {
namespace fit {

void Fingerprint::add(const void* bytes, std::size_t size) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t k = 0; k < size; ++k) {
    hash_ = (hash_ ^ byte[k]) * 0x100000001b3u;
  }
}

std::string Fingerprint::text() const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "fnv1a64:%016llx",
                static_cast<unsigned long long>(hash_));
  return digits;
}

// The lengths go in first, so that values moved from one series to the
// next change the fingerprint.
Fingerprint forcingFingerprint(const Record& record) {
  Fingerprint fingerprint;
  fingerprint.add(static_cast<std::uint64_t>(record.steps));
  for (const double* series : {record.P, record.E0, record.observed}) {
    fingerprint.add(series, record.steps * sizeof(double));
  }
  return fingerprint;
}

Fingerprint catchmentFingerprint(const Catchment& catchment) {
  Fingerprint fingerprint;
  fingerprint.add(static_cast<std::uint64_t>(catchment.unitHydrograph.size()));
  fingerprint.add(catchment.area);
  fingerprint.add(catchment.unitHydrograph.data(),
                  catchment.unitHydrograph.size() * sizeof(double));
  return fingerprint;
}

Fingerprint boundsFingerprint(const Bounds& bounds) {
  Fingerprint fingerprint;
  for (const Range& range : bounds) {
    fingerprint.add(range.lower);
    fingerprint.add(range.upper);
  }
  return fingerprint;
}

}  // namespace fit
}  // namespace tamru
