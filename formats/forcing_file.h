#pragma once
// The forcing file: the step count, then precipitation, pan evaporation and
// observed discharge of every step. Read step by step, so a run of any
// length needs no more memory than one step; each problem is reported when
// it is met.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/number_reader.h"
#include "formats/physical_memory.h"
#include "formats/problems.h"
#include "formats/time_point.h"

namespace tamru {

class ForcingReader {
 public:
  // A null file is a forcing file that could not be opened (already
  // reported by whoever opened it): no step.
  ForcingReader(std::FILE* file, std::string fileName, Problems& problems);

  // The step count; 0 or less, or unreadable, means no step. Reports an
  // unreadable or negative count.
  std::int32_t readStepCount();

  // Reads the next step's values into P, E0 and observed. When the file
  // ends or breaks, the values not read keep what they held, nothing more
  // is read, and the problem is reported once.
  void readStep(double& P, double& E0, double& observed);
  // Whether the file has ended or broken: every further step reuses the
  // last values.
  bool ended() const { return reader_.failed(); }

  // Checks tamru does not make, for the readers of a whole file. Whether
  // the step count stood alone as a whole number ("1008.0" does not);
  // reports it when it did not.
  bool checkStepCountToken();
  // A warning naming the first value that ran on into the next one without
  // white space ("0.1-0.2", "10.5.5"), and how many did; nothing when none.
  std::optional<std::string> runOnWarning() const;

 private:
  void reportShortForcing();

  NumberReader reader_;
  std::string fileName_;
  Problems& problems_;
  std::int32_t n_ = 0;
};

// A whole forcing file in memory. Steps whose values could not be read use
// the last precipitation and evaporation read (0 before any), and their
// observed discharge is missing (NaN). The time of the first step, when
// known, dates every step: one step an hour.
struct Forcing {
  std::vector<double> P, E0, observed;
  // Air temperature (°C), one a step; empty when the file has none.
  std::vector<double> T;
  std::optional<TimePoint> start;
  // How the times were written; offset is the first offset other than
  // zero when zoning is TimeZoning::offset, which shows the times again.
  TimeZoning zoning = TimeZoning::local;
  Seconds offset{0};
  std::vector<std::string> warnings;  // "<file>: <what>"
  std::size_t steps() const { return P.size(); }
};

// Why a series of precipitation or evaporation (`what`) cannot drive the
// model: its first value that is negative, infinite or NaN, "the
// precipitation of step 3 is -0.5: it must be a finite depth, 0 or more".
// Nothing when every value can. stepName names a step counted from 1
// ("step 3"; a door that knows the times adds its time).
std::optional<std::string> depthsProblem(
    const char* what, const double* values, std::size_t steps,
    std::string (*stepName)(std::size_t step, const void* context) = nullptr,
    const void* context = nullptr);

// Reads the forcing file at path as tamru reads it; its problems go to
// problems. Stricter than tamru: a step count that is not a whole-number
// token is a problem (no step is read), values that run into each other are
// a warning. A step count whose steps beyond the end of the file would take
// more than memoryLimit bytes to hold is a problem too (no step is read):
// tamru runs such a file step by step, a whole series in memory cannot.
Forcing readForcingFile(const std::string& path, Problems& problems,
                        std::uint64_t memoryLimit = physicalMemoryBytes());

}  // namespace tamru
