#include "core/jobs/fingerprint.h"

namespace tamru {
namespace fit {

// The lengths go in first, so that values moved from one series to the
// next change the fingerprint.
Fingerprint forcingFingerprint(const Record& record) {
  Fingerprint fingerprint;
  fingerprint.add(static_cast<std::uint64_t>(record.steps));
  for (const double* series : {record.P, record.E0, record.observed}) {
    fingerprint.add(series, record.steps * sizeof(double));
  }
  if (record.snow()) {
    fingerprint.add(record.air.T, record.steps * sizeof(double));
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

Fingerprint boundsFingerprint(const Bounds& bounds, bool snow) {
  Fingerprint fingerprint;
  for (std::size_t k = 0; k < parametersOfRun(snow); ++k) {
    const Range& range = bounds[k];
    fingerprint.add(range.lower);
    fingerprint.add(range.upper);
  }
  return fingerprint;
}

Fingerprint parametersFingerprint(const Parameters& parameters,
                                  const std::optional<SnowParameters>& snow) {
  Fingerprint fingerprint;
  fingerprint.add(parameters.data(), parameters.size() * sizeof(double));
  if (snow) {
    fingerprint.add(snow->data(), snow->size() * sizeof(double));
  }
  return fingerprint;
}

}  // namespace fit
}  // namespace tamru
