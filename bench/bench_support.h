#pragma once
// What the benchmarks share: reading their input files whole, giving up
// with a message when a file is not usable, and timing.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "formats/forcing_file.h"
#include "model/model_state.h"
#include "formats/parameter_file.h"
#include "formats/problems.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the whole process so far, every thread, user and system.
inline double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time of the calling thread so far: on a machine shared with other
// work it counts only the time the thread ran, where wall time counts the
// time it waited for a core too.
inline double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds the calling thread spends on work.
template <typename Work>
double cpuTimed(Work&& work) {
  const double start = threadCpuSeconds();
  work();
  return threadCpuSeconds() - start;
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

// printf into a string, for figures and messages.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// The benchmarks need whole, well-formed files: any problem ends them.
inline void dieOnProblems(const tamru::Problems& problems) {
  if (problems.found()) {
    die(problems.lines().front());
  }
}

inline tamru::Forcing readForcing(const std::string& path) {
  tamru::Problems problems("", nullptr);
  tamru::Forcing forcing = tamru::readForcingFile(path, problems);
  dieOnProblems(problems);
  return forcing;
}

inline tamru::Parameters readParameters(const std::string& path) {
  tamru::Problems problems("", nullptr);
  const tamru::ParameterValues values =
      tamru::readParameterFile(path, problems);
  dieOnProblems(problems);
  return values;
}

}  // namespace bench
