/*
 * Reads a whitespace-separated forcing file holding a step count followed by precipitation,
 * evaporation and observed discharge for each step. Problems are reported rather than thrown.
 * After the first failed read, every later step reuses the last precipitation and evaporation read
 * and gets NaN for observed discharge. readStepCount must run before readStep, because the
 * short-forcing report depends on the count stored in n_.
 */
#include "app/forcing_file.h"

#include <limits>

namespace tamru {

namespace {

// Precipitation, evaporation and observed discharge; value 1 of the file is the step count.
constexpr std::uint64_t valuesPerStep = 3;

std::string toString(std::uint64_t number) { return std::to_string(number); }

}  // namespace

ForcingReader::ForcingReader(std::FILE* file, std::string fileName,
                             Problems& problems)
    : reader_(file), fileName_(std::move(fileName)), problems_(problems) {}

std::int32_t ForcingReader::readStepCount() {
  std::int32_t n = 0;
  // A file that failed to open is not reported here again; n stays 0 and no step runs.
  if (!reader_.read(n) && reader_.failure() != ReadFailure::noFile) {
    problems_.report(
        fileName_, std::string("the step count (value 1) could not be read: ") +
                       describe(reader_.failure()) + "; no step is run");
  }
  // A negative count makes readForcingFile's loop run zero times.
  if (n < 0) {
    problems_.report(fileName_, "the step count is " + std::to_string(n) +
                                    "; no step is run");
  }
  n_ = n;
  return n;
}

void ForcingReader::readStep(double& P, double& E0, double& observed) {
  // Once any read has failed, P and E0 keep the previous step's values, and only the first failure
  // is reported.
  if (reader_.failed()) {
    return;
  }
  // The && stops at the first value that fails, so valuesRead() points at it.
  if (!(reader_.read(P) && reader_.read(E0) && reader_.read(observed))) {
    reportShortForcing();
  }
}

// Names the forcing value that could not be read and the steps that
// therefore run on the last precipitation and evaporation read.
void ForcingReader::reportShortForcing() {
  static const char* const valueNames[] = {"precipitation", "evaporation",
                                           "observed discharge"};
  // value is at least 2 here, because readStep returns early when the count read failed. Example:
  // value 5 gives step (5-2)/3+1 = 2 and position 0, so step 2's precipitation is missing and
  // reuse starts at step 2.
  const std::uint64_t steps = static_cast<std::uint64_t>(n_);
  const std::uint64_t value = reader_.valuesRead() + 1;
  const std::uint64_t step = (value - 2) / valuesPerStep + 1;
  const std::uint64_t position = (value - 2) % valuesPerStep;
  // A missing observation leaves that step's own P and E intact, so reuse begins with the next
  // step.
  const std::uint64_t firstReusing = position == 2 ? step + 1 : step;
  std::string consequence;
  if (firstReusing > steps) {
    consequence = "every step has its own precipitation and evaporation";
  } else {
    consequence =
        (firstReusing == steps ? "step " + toString(steps) + " uses"
                               : "steps " + toString(firstReusing) + " to " +
                                     toString(steps) + " use") +
        " the last precipitation and evaporation read" +
        (value <= 3 ? " (0 where none was read)" : "");
  }
  problems_.report(fileName_,
                   "value " + toString(value) + " of " +
                       toString(1 + valuesPerStep * steps) + " (" +
                       valueNames[position] + " of step " + toString(step) +
                       ") could not be read: " + describe(reader_.failure()) +
                       "; " + consequence);
}

Forcing readForcingFile(const std::string& path, Problems& problems) {
  std::FILE* file = openReported(path, "r", "open", "no step is run", problems);
  ForcingReader reader(file, path, problems);
  const std::int32_t n = reader.readStepCount();
  Forcing forcing;
  double P = 0;
  double E0 = 0;
  // P and E0 live outside the loop so that a failed read carries the last values forward; observed
  // is reset to NaN each step.
  for (std::int32_t step = 0; step < n; ++step) {
    double observed = std::numeric_limits<double>::quiet_NaN();
    reader.readStep(P, E0, observed);
    forcing.P.push_back(P);
    forcing.E0.push_back(E0);
    forcing.observed.push_back(observed);
  }
  if (file) {
    std::fclose(file);
  }
  return forcing;
}

}  // namespace tamru
