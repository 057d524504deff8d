#pragma once
// Where a calibrated parameter file comes from: a small JSON file written
// beside it (var-calibrated.txt gets var-calibrated.json), so that the
// parameters can be traced to the method, data and settings that gave them.
// Steps are counted from 1, both ends of a period included.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/time_point.h"
#include "core/searches/bounds.h"
#include "core/jobs/parameters_at_bounds.h"
#include "core/scores/scores.h"

namespace tamru {
namespace fit {

struct Provenance {
  std::string method;
  std::string objective;
  std::uint64_t seed = 0;
  std::uint64_t budget = 0;
  Period calibration{};  // 0-based here, written from 1
  std::optional<Period> validation;
  // The time of the forcing's first step, when it is dated: the periods
  // are written with their first and last times too.
  std::optional<TimePoint> firstStepTime;
  Bounds bounds{};
  bool snow = false;  // the snow routine ran: its bounds are written too
  std::uint64_t evaluations = 0;
  std::string stopReason;
  double bestValue = 0;  // the objective as users read it
  // The best parameters that lie at (or near) a bound of their range.
  std::vector<ParameterAtBound> atBounds;
  std::chrono::system_clock::time_point start;
  std::string forcingFingerprint;
  std::string catchmentFingerprint;
};

// The version of the programs and the library: the project's, followed in
// a build from a git checkout by its commit ("0.2.0+g1a2b3c4", and ".dirty"
// when the tree had uncommitted changes).
const char* programVersion();

// "2026-12-14T01:44:13Z".
std::string isoUtcTime(std::chrono::system_clock::time_point time);

// The time a file says it was made: now, or the seconds since 1970 that
// SOURCE_DATE_EPOCH holds when it is set, so that files made again from
// the same request can be the same bytes.
std::chrono::system_clock::time_point creationTime();

// The path of the provenance file of the parameter file at path: its
// extension replaced by ".json" (added when it has none). None (empty)
// for parameters written to a device or a FIFO (/dev/stdout), which have
// no folder to hold it.
std::string provenancePath(const std::string& parameterPath);

// The JSON text, keys in a fixed order, numbers in their shortest exact
// spelling.
std::string provenanceJson(const Provenance& provenance);

}  // namespace fit
}  // namespace tamru
