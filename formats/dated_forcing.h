#pragma once
// What every dated forcing format shares: the names of its series, the
// rules of its values and of its hourly time axis, and its errors.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/forcing_file.h"
#include "formats/hourly_time.h"
#include "formats/time_point.h"

namespace tamru {

// A forcing file that cannot be used: the file, and the problem naming the
// line or index. what() is "<file>: <problem>".
class ForcingFormatError : public std::runtime_error {
 public:
  ForcingFormatError(const std::string& file, const std::string& problem)
      : std::runtime_error(file.empty() ? problem : file + ": " + problem),
        file_(file),
        problem_(problem) {}
  const std::string& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string problem_;
};

// The names of the time, precipitation, pan evaporation and observed
// discharge columns (CSV) or variables (NetCDF).
struct ForcingColumns {
  std::string time = "time";
  std::string P = "P";
  std::string E = "E";
  std::string Q = "Q";
  std::string T = "T";  // air temperature (°C), read when the file has it
};

// "time=date,P=rain,E=pet,Q=flow,T=tair", any of them, in any order; the others
// keep their default names. Throws ForcingFormatError, also when two
// series would be read from one column ("P=E").
ForcingColumns parseForcingColumns(const std::string& text);

// "NA", "NaN" or an empty cell: no value.
bool isMissingText(std::string_view text);

// Why `next` cannot follow `previous` on an hourly axis (a duplicate, a
// step back, missing hours), or nothing when it is the next hour.
std::optional<std::string> hourlyStepProblem(TimePoint previous,
                                             TimePoint next);

// Why times are no hourly axis: the first that does not follow the one
// before it, "time 3: <what hourlyStepProblem says> (time 2)", counted
// from 1. Nothing when every time follows.
std::optional<std::string> hourlyAxisProblem(
    const std::vector<TimePoint>& times);

// Why a time written as `next` cannot follow the times of forcing read so
// far: a series' times carry an offset (or "Z") all or none, since a time
// without one beside times with one has no known clock. Nothing when it
// can follow.
std::optional<std::string> zoningProblem(const Forcing& forcing,
                                         const WrittenTime& next);

// Takes how `next` was written into forcing's zoning: the first time sets
// it; an offset other than zero makes a utc series one of offsets.
void noteZoning(Forcing& forcing, const WrittenTime& next);

// Why a precipitation or evaporation value cannot drive the model (missing
// or negative), or nothing. `what` names the series as the file does.
std::optional<std::string> forcingValueProblem(double value,
                                               const std::string& what);

}  // namespace tamru
