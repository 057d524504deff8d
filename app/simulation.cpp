/*
 * Runs the whole model over fixed files in the working directory. It reads the step count, sizes
 * the state, reads the parameters, derives the initial state, and then reads each step's forcing,
 * generating and separating runoff as it goes. After that it routes the flows and writes one total
 * flow per step. Problems collects every one-line diagnostic and sets the exit status. A file that
 * fails to open is reported once and passed on as null, so later reads fail quietly with noFile
 * instead of being reported again.
 */
#include "simulation.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "flow_routing.h"
#include "model_state.h"
#include "number_reader.h"
#include "result_writer.h"
#include "runoff_generation.h"
#include "runoff_separation.h"

namespace tamru {

namespace {

constexpr const char* forcingFileName = "data.txt";
constexpr const char* parameterFileName = "var.txt";
constexpr const char* resultFileName = "result.txt";
// Precipitation, evaporation and observed discharge per step; value 1 of data.txt is the count.
constexpr std::uint64_t valuesPerStep = 3;

// Writes each diagnostic line and remembers that at least one was written, which runSimulation
// turns into exit status 1.
class Problems {
 public:
  explicit Problems(std::FILE* out) : out_(out) {}

  void report(const char* fileName, const std::string& what) {
    std::fprintf(out_, "tamru: %s: %s\n", fileName, what.c_str());
    found_ = true;
  }
  bool found() const { return found_; }

 private:
  std::FILE* out_;
  bool found_ = false;
};

std::string toString(std::uint64_t number) { return std::to_string(number); }

// A failed open is reported with errno's text and the consequence, and the null pointer is
// returned for the caller to pass on.
std::FILE* openFile(const char* name, const char* mode, const char* verb,
                    const char* consequence, Problems& problems) {
  std::FILE* file = std::fopen(name, mode);
  if (!file) {
    problems.report(name, std::string("cannot ") + verb + ": " +
                              std::strerror(errno) + "; " + consequence);
  }
  return file;
}

void closeFile(std::FILE* file) {
  if (file) {
    std::fclose(file);
  }
}

// When sysconf cannot tell, the maximum is returned, so allocateState never refuses on size alone.
std::uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(pageSize);
}

// The series of a run are sized from its step count; a count that needs
// more than the machine's memory is refused rather than left to fail later.
std::unique_ptr<ModelState> allocateState(std::int32_t n, Problems& problems) {
  // The size check runs before construction; make_unique can still throw bad_alloc if the memory
  // is there but cannot be had.
  const std::uint64_t needed = ModelState::seriesBytes(n);
  const std::uint64_t available = physicalMemoryBytes();
  const std::string request = toString(static_cast<std::uint64_t>(n)) +
                              " steps need " + toString(needed) +
                              " bytes of memory";
  if (needed > available) {
    problems.report(forcingFileName,
                    request + ", more than the " + toString(available) +
                        " bytes of this machine; the run is refused");
    return nullptr;
  }
  try {
    return std::make_unique<ModelState>(n);
  } catch (const std::bad_alloc&) {
    problems.report(forcingFileName,
                    request +
                        ", which could not be allocated; the run is "
                        "refused");
    return nullptr;
  }
}

// On a failed read n stays 0, so no step runs; noFile was already reported by openFile.
std::int32_t readStepCount(NumberReader& forcing, Problems& problems) {
  std::int32_t n = 0;
  if (!forcing.read(n) && forcing.failure() != ReadFailure::noFile) {
    problems.report(
        forcingFileName,
        std::string("the step count (value 1) could not be read: ") +
            describe(forcing.failure()) + "; no step is run");
  }
  if (n < 0) {
    problems.report(forcingFileName, "the step count is " + std::to_string(n) +
                                         "; no step is run");
  }
  return n;
}

// Each parameter is read in order into state.par. After the first failure every later read fails
// too and leaves its value untouched.
void readParameters(std::FILE* file, ModelState& state, Problems& problems) {
  NumberReader parameters(file);
  for (double& value : state.par) {
    parameters.read(value);
  }
  if (parameters.failed() && parameters.failure() != ReadFailure::noFile) {
    // first names the failed parameter: valuesRead() counts the ones read before it.
    const std::uint64_t first = parameters.valuesRead() + 1;
    const std::string missing = first == parameterCount
                                    ? "parameter " + toString(first) + " is 0"
                                    : "parameters " + toString(first) + " to " +
                                          toString(parameterCount) + " are 0";
    problems.report(parameterFileName,
                    "parameter " + toString(first) + " of " +
                        toString(parameterCount) + " could not be read: " +
                        describe(parameters.failure()) + "; " + missing);
  }
}

// Names the forcing value that could not be read and the steps that
// therefore run on the last precipitation and evaporation read.
void reportShortForcing(const NumberReader& forcing, std::int32_t n,
                        Problems& problems) {
  static const char* const valueNames[] = {"precipitation", "evaporation",
                                           "observed discharge"};
  const std::uint64_t steps = static_cast<std::uint64_t>(n);
  const std::uint64_t value = forcing.valuesRead() + 1;
  const std::uint64_t step = (value - 2) / valuesPerStep + 1;
  const std::uint64_t position = (value - 2) % valuesPerStep;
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
  problems.report(forcingFileName,
                  "value " + toString(value) + " of " +
                      toString(1 + valuesPerStep * steps) + " (" +
                      valueNames[position] + " of step " + toString(step) +
                      ") could not be read: " + describe(forcing.failure()) +
                      "; " + consequence);
}

void simulateSteps(NumberReader& forcing, ModelState& state, std::int32_t n,
                   Problems& problems) {
  // If the count read already failed, it was reported then, so a second report is suppressed.
  const bool forcingWasReadable = !forcing.failed();
  for (std::int32_t step = 0; step < n; ++step) {
    const auto i = static_cast<std::size_t>(step);
    // Failed reads leave state.P and state.E0 from the previous step, so steps still run on the
    // last values read.
    forcing.read(state.P);
    forcing.read(state.E0);
    forcing.read(state.Q0[i]);
    generateRunoff(state, i);
    separateRunoff(state, i);
  }
  if (forcingWasReadable && forcing.failed()) {
    reportShortForcing(forcing, n, problems);
  }
}

void reportUnwritableResult(Problems& problems) {
  problems.report(resultFileName, std::string("cannot write: ") +
                                      std::strerror(errno) +
                                      "; the results are incomplete");
}

// A null file presumably makes finish fail; the open failure was reported earlier.
void writeResults(std::FILE* file, ModelState& state, std::int32_t n,
                  Problems& problems) {
  ResultWriter writer(file);
  for (std::int32_t step = 0; step < n; ++step) {
    writer.writeLine(totalFlow(state, static_cast<std::size_t>(step)));
  }
  if (!writer.finish()) {
    reportUnwritableResult(problems);
  }
}

// The order matters: parameters need the allocated state, stepping needs the derived initial
// state, and routing and writing need every step done.
void simulate(std::FILE* forcingFile, std::FILE* parameterFile,
              std::FILE* resultFile, Problems& problems) {
  NumberReader forcing(forcingFile);
  const std::int32_t n = readStepCount(forcing, problems);
  const std::unique_ptr<ModelState> state = allocateState(n, problems);
  if (!state) {
    return;
  }
  readParameters(parameterFile, *state, problems);
  deriveInitialState(*state);
  simulateSteps(forcing, *state, n, problems);
  routeFlows(*state, n);
  writeResults(resultFile, *state, n, problems);
}

}  // namespace

int runSimulation(std::FILE* diagnostics) {
  Problems problems(diagnostics);
  std::FILE* forcingFile =
      openFile(forcingFileName, "r", "open", "no step is run", problems);
  std::FILE* parameterFile = openFile(parameterFileName, "r", "open",
                                      "every parameter is 0", problems);
  std::FILE* resultFile =
      openFile(resultFileName, "w", "create", "the results are lost", problems);
  simulate(forcingFile, parameterFile, resultFile, problems);
  closeFile(forcingFile);
  // Closing flushes buffered output, which can fail, so only the result file's close is checked.
  if (resultFile && std::fclose(resultFile) != 0) {
    reportUnwritableResult(problems);
  }
  closeFile(parameterFile);
  return problems.found() ? 1 : 0;
}

}  // namespace tamru
