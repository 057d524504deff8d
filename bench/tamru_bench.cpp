// Speed and memory of tamru on one long forcing file. Times reading, the
// model and writing each on its own inside this process, then runs the
// tamru program and a straightforward implementation of the same run as
// whole processes side by side, and prints the figures with the goals:
//   reading + writing cost less than the model;
//   the tamru process takes at most a third of the straightforward one;
//   tamru's peak memory stays within the series + the input file + 20 MB.
//
// Usage: tamru_bench FORCING_FILE PARAMETER_FILE
// Exit status 1 when a goal is missed or a run fails.

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "flow_routing.h"
#include "model_state.h"
#include "number_reader.h"
#include "result_writer.h"
#include "runoff_generation.h"
#include "runoff_separation.h"

extern char** environ;

namespace {

constexpr int partRepetitions = 5;
constexpr int processRepetitions = 3;
// glibc's default threshold for serving an allocation by its own mapping.
constexpr int smallestMappedBlock = 128 * 1024;
constexpr double memoryAllowance = 20e6;  // bytes beyond series and input
constexpr double bytesPerMegabyte = 1e6;
constexpr double naiveShareLimit = 1.0 / 3.0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double timed(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

// Fastest of several runs: the one least disturbed by the rest of the
// machine. Each run returns the seconds it measured.
template <typename Run>
double bestOf(int repetitions, Run&& run) {
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < repetitions; ++r) {
    best = std::min(best, run());
  }
  return best;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "tamru_bench: %s\n", what.c_str());
  std::exit(1);
}

struct Forcing {
  std::int32_t n = 0;
  std::vector<double> P, E0, Q0;
};

// Opens path, lets readValues take its numbers and gives up when one of
// them could not be read: the benchmark needs whole, well-formed files.
template <typename ReadValues>
void readNumberFile(const std::string& path, ReadValues&& readValues) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  tamru::NumberReader reader(file);
  readValues(reader);
  if (file) {
    std::fclose(file);
  }
  if (reader.failed()) {
    die(path + ": value " + std::to_string(reader.valuesRead() + 1) +
        " could not be read: " + tamru::describe(reader.failure()));
  }
}

// Reads every value of the forcing file as the driver does; the series are
// sized by the first read and reused by later ones.
void readForcing(const std::string& path, Forcing& forcing) {
  readNumberFile(path, [&](tamru::NumberReader& reader) {
    reader.read(forcing.n);
    const auto steps = static_cast<std::size_t>(std::max(forcing.n, 0));
    forcing.P.resize(steps);
    forcing.E0.resize(steps);
    forcing.Q0.resize(steps);
    for (std::size_t i = 0; i < steps; ++i) {
      reader.read(forcing.P[i]);
      reader.read(forcing.E0[i]);
      reader.read(forcing.Q0[i]);
    }
  });
}

std::array<double, tamru::parameterCount> readParameters(
    const std::string& path) {
  std::array<double, tamru::parameterCount> par{};
  readNumberFile(path, [&](tamru::NumberReader& reader) {
    for (double& value : par) {
      reader.read(value);
    }
  });
  return par;
}

// The model's work for a whole run, as the driver calls it.
void simulate(tamru::ModelState& state, const Forcing& forcing) {
  tamru::deriveInitialState(state);
  for (std::int32_t step = 0; step < forcing.n; ++step) {
    const auto i = static_cast<std::size_t>(step);
    state.P = forcing.P[i];
    state.E0 = forcing.E0[i];
    tamru::generateRunoff(state, i);
    tamru::separateRunoff(state, i);
  }
  tamru::routeFlows(state, forcing.n);
  for (std::int32_t step = 0; step < forcing.n; ++step) {
    tamru::totalFlow(state, static_cast<std::size_t>(step));
  }
}

void writeResults(const std::string& path, const std::vector<double>& Q,
                  std::int32_t n) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    die(path + ": cannot create: " + std::strerror(errno));
  }
  tamru::ResultWriter writer(file);
  for (std::int32_t step = 0; step < n; ++step) {
    writer.writeLine(Q[static_cast<std::size_t>(step)]);
  }
  if (!writer.finish() || std::fclose(file) != 0) {
    die(path + ": cannot write");
  }
}

struct PartTimes {
  double reading = 0;
  double allocation = 0;
  double model = 0;
  double writing = 0;
};

// forcing already holds the file's values: its series are reused.
PartTimes timeParts(const std::string& forcingPath, Forcing& forcing,
                    const std::array<double, tamru::parameterCount>& par,
                    const std::string& resultPath) {
  PartTimes times;
  times.reading = bestOf(partRepetitions, [&] {
    return timed([&] { readForcing(forcingPath, forcing); });
  });

  std::vector<double> Q;
  times.allocation = std::numeric_limits<double>::infinity();
  times.model = bestOf(partRepetitions, [&] {
    std::unique_ptr<tamru::ModelState> state;
    times.allocation = std::min(
        times.allocation,
        timed([&] { state = std::make_unique<tamru::ModelState>(forcing.n); }));
    state->par = par;
    const double seconds = timed([&] { simulate(*state, forcing); });
    Q = std::move(state->Q);
    return seconds;
  });

  times.writing = bestOf(partRepetitions, [&] {
    return timed([&] { writeResults(resultPath, Q, forcing.n); });
  });
  return times;
}

struct ProcessFigures {
  double seconds = std::numeric_limits<double>::infinity();
  long peakKilobytes = 0;
};

// Runs program in directory as a whole process and returns its wall-clock
// time and the peak resident memory the kernel recorded for it.
ProcessFigures runProcess(const std::string& program,
                          const std::string& directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ProcessFigures figures;
  const Clock::time_point start = Clock::now();
  pid_t child;
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    die(program + ": cannot start: " + std::strerror(spawnError));
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    die(program + ": lost: " + std::strerror(errno));
  }
  figures.seconds = secondsSince(start);
  figures.peakKilobytes = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    die(program + ": failed with status " + std::to_string(status));
  }
  return figures;
}

ProcessFigures bestProcessRun(const std::string& program,
                              const std::string& directory) {
  ProcessFigures best;
  for (int r = 0; r < processRepetitions; ++r) {
    const ProcessFigures run = runProcess(program, directory);
    best.seconds = std::min(best.seconds, run.seconds);
    best.peakKilobytes = std::max(best.peakKilobytes, run.peakKilobytes);
  }
  return best;
}

// A directory of its own for the run, removed with all it holds.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tamru-bench-XXXXXX")
            .string();
    if (!mkdtemp(pattern.data())) {
      die("cannot create a temporary directory: " +
          std::string(std::strerror(errno)));
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // A working directory for one program, holding both input files.
  std::filesystem::path workingDirectory(const char* name,
                                         const std::string& forcingPath,
                                         const std::string& parameterPath) {
    const std::filesystem::path directory = path_ / name;
    std::filesystem::create_directory(directory);
    std::filesystem::copy_file(forcingPath, directory / "data.txt");
    std::filesystem::copy_file(parameterPath, directory / "var.txt");
    return directory;
  }
  std::filesystem::path file(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool sameValue(const std::string& a, const std::string& b) {
  const double x = std::strtod(a.c_str(), nullptr);
  const double y = std::strtod(b.c_str(), nullptr);
  return x == y || (std::isnan(x) && std::isnan(y));
}

// Lines where the two result files disagree in value (the straightforward
// program spells exponents with two digits, tamru with three); a missing
// line counts as disagreeing.
std::size_t disagreeingLines(const std::string& pathA,
                             const std::string& pathB) {
  const std::vector<std::string> a = readLines(pathA);
  const std::vector<std::string> b = readLines(pathB);
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t count = std::max(a.size(), b.size()) - common;
  for (std::size_t i = 0; i < common; ++i) {
    count += sameValue(a[i], b[i]) ? 0 : 1;
  }
  return count;
}

std::uint64_t fileBytes(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    die(path + ": " + std::strerror(errno));
  }
  return static_cast<std::uint64_t>(status.st_size);
}

double megabytes(double bytes) { return bytes / bytesPerMegabyte; }

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

class Report {
 public:
  explicit Report(std::int32_t n) : n_(n) {}

  double nanosecondsPerStep(double seconds) const { return seconds * 1e9 / n_; }

  void part(const char* name, double seconds) const {
    std::printf("  %-44s %10.1f %12.1f\n", name, nanosecondsPerStep(seconds),
                seconds * 1e3);
  }
  void process(const char* name, const ProcessFigures& figures) const {
    std::printf("  %-44s %10.1f %12.1f %10.1f\n", name,
                nanosecondsPerStep(figures.seconds), figures.seconds * 1e3,
                megabytes(figures.peakKilobytes * 1024.0));
  }
  void goal(const char* name, const std::string& figures, bool met) {
    std::printf("  %-44s %-34s %s\n", name, figures.c_str(), verdict(met));
    allMet_ = allMet_ && met;
  }
  bool allMet() const { return allMet_; }

 private:
  std::int32_t n_;
  bool allMet_ = true;
};

template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FORCING_FILE PARAMETER_FILE\n", argv[0]);
    return 2;
  }
  const std::string forcingPath = argv[1];
  const std::string parameterPath = argv[2];
  const auto par = readParameters(parameterPath);
  ScratchDirectory scratch;

  // The whole processes run first, while this one is still small: a child
  // inherits its parent's resident size as the start of its own peak.
  const auto tamruDirectory =
      scratch.workingDirectory("tamru", forcingPath, parameterPath);
  const auto naiveDirectory =
      scratch.workingDirectory("naive", forcingPath, parameterPath);
  const ProcessFigures tamru =
      bestProcessRun(TAMRU_PROGRAM, tamruDirectory.string());
  const ProcessFigures naive =
      bestProcessRun(NAIVE_PROGRAM, naiveDirectory.string());
  const std::size_t disagreeing =
      disagreeingLines((tamruDirectory / "result.txt").string(),
                       (naiveDirectory / "result.txt").string());

  // Every large block comes fresh from the kernel, as in a new process,
  // instead of from memory the previous repetition freed.
  mallopt(M_MMAP_THRESHOLD, smallestMappedBlock);
  Forcing forcing;
  readForcing(forcingPath, forcing);
  const std::int32_t n = forcing.n;
  const PartTimes parts =
      timeParts(forcingPath, forcing, par, scratch.file("result.txt").string());

  const double seriesBytes =
      static_cast<double>(tamru::ModelState::seriesBytes(n));
  const double inputBytes = static_cast<double>(fileBytes(forcingPath));
  const double memoryBound = seriesBytes + inputBytes + memoryAllowance;
  const double tamruPeak = tamru.peakKilobytes * 1024.0;

  Report report(n);
  std::printf("tamru benchmark: %d steps, forcing file %.1f MB (%s)\n\n", n,
              megabytes(inputBytes), forcingPath.c_str());
  std::printf("  in process, best of %-24d %10s %12s\n", partRepetitions,
              "ns/step", "ms");
  report.part("reading (NumberReader, 1 + 3n values)", parts.reading);
  report.part("model (stages, routing, totals)", parts.model);
  report.part("writing (ResultWriter to a file)", parts.writing);
  report.part("series allocation (ModelState(n), apart)", parts.allocation);
  std::printf("\n  whole process, best of %-21d %10s %12s %10s\n",
              processRepetitions, "ns/step", "ms", "peak MB");
  report.process("tamru", tamru);
  report.process("naive_tamru (strtod, fprintf + fflush)", naive);
  std::printf("  %-44s %10.1f\n", "naive / tamru",
              naive.seconds / tamru.seconds);
  std::printf("\n  %-44s %10.1f MB\n", "series (ModelState::seriesBytes(n))",
              megabytes(seriesBytes));
  std::printf("  %-44s %10.1f MB\n", "input file", megabytes(inputBytes));
  std::printf("  %-44s %10.1f MB\n", "bound: series + input + 20 MB",
              megabytes(memoryBound));

  std::printf("\ngoals\n");
  const double readWrite = parts.reading + parts.writing;
  report.goal("reading + writing < model",
              format("%.1f + %.1f < %.1f ns/step",
                     report.nanosecondsPerStep(parts.reading),
                     report.nanosecondsPerStep(parts.writing),
                     report.nanosecondsPerStep(parts.model)),
              readWrite < parts.model);
  report.goal("tamru process <= 1/3 of naive",
              format("%.0f <= %.0f ms", tamru.seconds * 1e3,
                     naive.seconds * naiveShareLimit * 1e3),
              tamru.seconds <= naive.seconds * naiveShareLimit);
  report.goal(
      "tamru peak memory <= bound",
      format("%.1f <= %.1f MB", megabytes(tamruPeak), megabytes(memoryBound)),
      tamruPeak <= memoryBound);
  report.goal("check: both programs give the same values",
              format("%zu of %d lines differ", disagreeing, n),
              disagreeing == 0);
  return report.allMet() ? 0 : 1;
}
