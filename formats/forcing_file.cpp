/*
 * Reads data.txt through NumberReader as a step count and three numbers a step, reporting each
 * problem to Problems as it is met instead of throwing. ForcingReader keeps the count so that a
 * short file is described by value number, step and the steps that reuse old values;
 * readForcingFile drives it step by step into a Forcing.
 */
#include "formats/forcing_file.h"

#include <cmath>
#include <limits>

#include "formats/number_format.h"

namespace tamru {

namespace {

constexpr std::uint64_t valuesPerStep = 3;

std::string toString(std::uint64_t number) { return std::to_string(number); }

// Where value number `value` of the file (2 onwards, 1 being the step
// count) sits: its step and its place in the step.
struct ValuePlace {
  std::uint64_t step;
  std::uint64_t position;  // 0 precipitation, 1 evaporation, 2 observed
};

ValuePlace placeOf(std::uint64_t value) {
  // Value 1 is the step count, so value 2 is step 1's precipitation; value 8 gives (8 - 2) / 3 + 1
  // = step 3, position 0. Only values of 2 or more map.
  return {(value - 2) / valuesPerStep + 1, (value - 2) % valuesPerStep};
}

// "precipitation of step 3".
std::string nameOf(ValuePlace place) {
  static const char* const valueNames[] = {"precipitation", "evaporation",
                                           "observed discharge"};
  return valueNames[place.position] + std::string(" of step ") +
         toString(place.step);
}

constexpr std::uint64_t bytesPerStep = valuesPerStep * sizeof(double);

std::string gibibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB",
                static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
  return text;
}

std::string tooLongToHold(std::int32_t count, std::int32_t lastStepRead,
                          std::uint64_t memoryLimit) {
  // Each step holds three doubles, 24 bytes: a count of 1,000,000,000 asks for 24,000,000,000
  // bytes, shown as 22.4 GiB.
  return "the step count " + std::to_string(count) + " asks for " +
         gibibytes(static_cast<std::uint64_t>(count) * bytesPerStep) +
         " of forcing in memory, more than the " + gibibytes(memoryLimit) +
         " there are, and the file ends in step " +
         std::to_string(lastStepRead) + "; no step is run";
}

}  // namespace

ForcingReader::ForcingReader(std::FILE* file, std::string fileName,
                             Problems& problems)
    : reader_(file), fileName_(std::move(fileName)), problems_(problems) {}

std::int32_t ForcingReader::readStepCount() {
  std::int32_t n = 0;
  // A null file was reported by whoever opened it, so noFile is not reported again. A negative
  // count is reported and kept as is; the step loop then runs no step.
  if (!reader_.read(n) && reader_.failure() != ReadFailure::noFile) {
    problems_.report(
        fileName_, std::string("the step count (value 1) could not be read: ") +
                       describe(reader_.failure()) + "; no step is run");
  }
  if (n < 0) {
    problems_.report(fileName_, "the step count is " + std::to_string(n) +
                                    "; no step is run");
  }
  n_ = n;
  return n;
}

void ForcingReader::readStep(double& P, double& E0, double& observed) {
  if (reader_.failed()) {
    return;
  }
  // The && stops at the first failed read, so the later values keep what they held; on the next
  // call failed() returns early, so the shortfall is reported once.
  if (!(reader_.read(P) && reader_.read(E0) && reader_.read(observed))) {
    reportShortForcing();
  }
}

// Names the forcing value that could not be read and the steps that
// therefore run on the last precipitation and evaporation read.
void ForcingReader::reportShortForcing() {
  const std::uint64_t steps = static_cast<std::uint64_t>(n_);
  // valuesRead() + 1 is the value that failed, the step count being value 1. A failed observed
  // value leaves its step its own P and E, so reuse starts a step later: with 10 steps, value 10
  // is step 3's observed discharge (steps 4 to 10 reuse), and value 8 is step 3's precipitation
  // (steps 3 to 10 reuse).
  const std::uint64_t value = reader_.valuesRead() + 1;
  const ValuePlace place = placeOf(value);
  const std::uint64_t firstReusing =
      place.position == 2 ? place.step + 1 : place.step;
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
                       nameOf(place) + ") could not be read: " + describe(reader_.failure()) +
                       "; " + consequence);
}

bool ForcingReader::checkStepCountToken() {
  // A step count that ran on into the next value, as "1008.0" does, is the first run-on value,
  // number 1.
  if (reader_.firstRunOnValue() != 1) {
    return true;
  }
  problems_.report(fileName_,
                   "the step count (value 1) is not a whole number standing "
                   "alone (\"1008\", not \"1008.0\"); no step is run");
  return false;
}

std::optional<std::string> ForcingReader::runOnWarning() const {
  const std::uint64_t count = reader_.runOnValues();
  if (count == 0) {
    return std::nullopt;
  }
  const std::uint64_t value = reader_.firstRunOnValue();
  return fileName_ + ": value " + toString(value) + " (" +
         nameOf(placeOf(value)) +
         ") runs into the next value without white space and is read as "
         "two numbers (\"0.1-0.2\" as 0.1 and -0.2)" +
         (count > 1 ? "; " + toString(count) + " values do so" : "");
}

std::optional<std::string> depthsProblem(const char* what, const double* values,
                                         std::size_t steps) {
  for (std::size_t k = 0; k < steps; ++k) {
    // !(v >= 0) also catches NaN; isinf adds +infinity, since -infinity is already negative.
    if (!(values[k] >= 0) || std::isinf(values[k])) {
      return std::string("the ") + what + " of step " + std::to_string(k + 1) +
             " is " + shortestText(values[k]) +
             ": it must be a finite depth, 0 or more";
    }
  }
  return std::nullopt;
}

Forcing readForcingFile(const std::string& path, Problems& problems,
                        std::uint64_t memoryLimit) {
  std::FILE* file = openReported(path, "r", "open", "no step is run", problems);
  ForcingReader reader(file, path, problems);
  const std::int32_t count = reader.readStepCount();
  const bool countStandsAlone = reader.checkStepCountToken();
  const std::int32_t n = countStandsAlone ? count : 0;
  Forcing forcing;
  double P = 0;
  double E0 = 0;
  for (std::int32_t step = 0; step < n; ++step) {
    // P and E0 live outside the loop, so an unread step keeps the last values read; observed
    // starts as NaN each step, so an unread one is missing.
    double observed = std::numeric_limits<double>::quiet_NaN();
    reader.readStep(P, E0, observed);
    // The memory check waits until the file has ended: steps the file holds cost what its own
    // bytes do, and only the remaining steps would be copies. n times 24 cannot overflow 64 bits
    // for an int32 count.
    if (reader.ended() &&
        static_cast<std::uint64_t>(n) * bytesPerStep > memoryLimit) {
      problems.report(path, tooLongToHold(n, step + 1, memoryLimit));
      forcing = Forcing{};
      break;
    }
    forcing.P.push_back(P);
    forcing.E0.push_back(E0);
    forcing.observed.push_back(observed);
  }
  const std::optional<std::string> warning = reader.runOnWarning();
  // A step count that did not stand alone was reported already, so its run-on warning is dropped.
  if (countStandsAlone && warning) {
    forcing.warnings.push_back(*warning);
  }
  if (file) {
    std::fclose(file);
  }
  return forcing;
}

}  // namespace tamru
