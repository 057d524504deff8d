// Speed and memory of tamru on long forcing files. Times reading, the
// model and writing each on its own inside this process, then runs the
// tamru program and a straightforward implementation of the same run as
// whole processes side by side, and prints the figures with the goals:
//   the tamru process is at least 8 times as fast as the straightforward
//   one;
//   tamru's peak memory stays under 10 MB on every forcing file given, so
//   that files of different lengths show it does not grow with the steps;
//   the model through runModel, output array included, takes at most
//   100 ns a step;
//   both programs give the same values on every line.
//
// Usage: tamru_bench PARAMETER_FILE FORCING_FILE [FORCING_FILE...]
// The first forcing file is the one timed; tamru's peak memory is measured
// on every one. Exit status 1 when a goal is missed or a run fails.

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "formats/forcing_file.h"
#include "model/model_run.h"
#include "formats/result_writer.h"

extern char** environ;

namespace {

using bench::bestOf;
using bench::die;
using bench::format;
using bench::timed;

constexpr int partRepetitions = 5;
constexpr int processRepetitions = 3;
// glibc's default threshold for serving an allocation by its own mapping.
constexpr int smallestMappedBlock = 128 * 1024;
constexpr double bytesPerMegabyte = 1e6;
constexpr double speedupGoal = 8;
constexpr double peakMemoryGoal = 10e6;  // bytes
constexpr double modelNsGoal = 100;      // per step

// Opens the forcing file at path for read(reader), and gives up on any
// problem: the benchmark needs whole, well-formed files.
template <typename Read>
void readForcingWith(const std::string& path, Read&& read) {
  tamru::Problems problems("", nullptr);
  std::FILE* file =
      tamru::openReported(path, "r", "open", "no step is run", problems);
  tamru::ForcingReader reader(file, path, problems);
  read(reader);
  if (file) {
    std::fclose(file);
  }
  bench::dieOnProblems(problems);
}

// Every value of the forcing file read as tamru reads it, step by step.
void readEveryStep(const std::string& path) {
  readForcingWith(path, [](tamru::ForcingReader& reader) {
    const std::int32_t n = reader.readStepCount();
    double P = 0;
    double E0 = 0;
    double observed = 0;
    for (std::int32_t step = 0; step < n; ++step) {
      reader.readStep(P, E0, observed);
    }
  });
}

std::int32_t stepCount(const std::string& path) {
  std::int32_t n = 0;
  readForcingWith(
      path, [&](tamru::ForcingReader& reader) { n = reader.readStepCount(); });
  return n;
}

// The model over the whole forcing into Q, which holds forcing.steps().
void runOver(const tamru::Forcing& forcing, const tamru::Parameters& par,
             double* Q) {
  tamru::ModelSeries out;
  out.discharge = Q;
  tamru::runModel(par, forcing.P.data(), forcing.E0.data(), forcing.steps(),
                  out);
}

void writeResults(const std::string& path, const std::vector<double>& Q) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    die(path + ": cannot create: " + std::strerror(errno));
  }
  tamru::ResultWriter writer(file);
  for (double value : Q) {
    writer.writeLine(value);
  }
  if (!writer.finish() || std::fclose(file) != 0) {
    die(path + ": cannot write");
  }
}

struct PartTimes {
  double reading = 0;
  double modelFresh = 0;   // output array new, first touched by the model
  double modelReused = 0;  // output array already in memory
  double writing = 0;
};

PartTimes timeParts(const std::string& forcingPath,
                    const tamru::Forcing& forcing, const tamru::Parameters& par,
                    const std::string& resultPath) {
  PartTimes times;
  times.reading = bestOf(partRepetitions, [&] {
    return timed([&] { readEveryStep(forcingPath); });
  });
  // A caller's new array comes fresh from the kernel: its pages are first
  // touched by the model, and that cost is the model's.
  times.modelFresh = bestOf(partRepetitions, [&] {
    return timed([&] {
      const std::unique_ptr<double[]> Q(new double[forcing.steps()]);
      runOver(forcing, par, Q.get());
    });
  });
  std::vector<double> Q(forcing.steps());
  times.modelReused = bestOf(partRepetitions, [&] {
    return timed([&] { runOver(forcing, par, Q.data()); });
  });
  times.writing = bestOf(partRepetitions, [&] {
    return timed([&] { writeResults(resultPath, Q); });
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
  const bench::Clock::time_point start = bench::Clock::now();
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
  figures.seconds = bench::secondsSince(start);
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

// A directory of its own for the runs, removed with all it holds.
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
  std::filesystem::path workingDirectory(const std::string& name,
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

struct Agreement {
  std::size_t lines = 0;
  std::size_t disagreeing = 0;  // a missing line counts as disagreeing
};

// Compares two result files by value: the straightforward program writes
// with %g, tamru in its own spelling, so the texts differ where the values
// agree.
Agreement compareResults(const std::string& pathA, const std::string& pathB) {
  const std::vector<std::string> a = readLines(pathA);
  const std::vector<std::string> b = readLines(pathB);
  const std::size_t common = std::min(a.size(), b.size());
  Agreement agreement;
  agreement.lines = std::max(a.size(), b.size());
  agreement.disagreeing = agreement.lines - common;
  for (std::size_t i = 0; i < common; ++i) {
    agreement.disagreeing += sameValue(a[i], b[i]) ? 0 : 1;
  }
  return agreement;
}

double megabytes(double bytes) { return bytes / bytesPerMegabyte; }
double peakBytes(const ProcessFigures& figures) {
  return figures.peakKilobytes * 1024.0;
}

class Report {
 public:
  explicit Report(std::size_t n) : n_(static_cast<double>(n)) {}

  double nanosecondsPerStep(double seconds) const { return seconds * 1e9 / n_; }

  void part(const char* name, double seconds) const {
    std::printf("  %-46s %10.1f %10.1f\n", name, nanosecondsPerStep(seconds),
                seconds * 1e3);
  }
  void process(const std::string& name, const ProcessFigures& figures) const {
    std::printf("  %-46s %10.1f %10.1f %10.2f\n", name.c_str(),
                nanosecondsPerStep(figures.seconds), figures.seconds * 1e3,
                megabytes(peakBytes(figures)));
  }
  void goal(const std::string& name, const std::string& figures, bool met) {
    std::printf("  %-40s %-36s goal %s\n", name.c_str(), figures.c_str(),
                met ? "met" : "MISSED");
    allMet_ = allMet_ && met;
  }
  bool allMet() const { return allMet_; }

 private:
  double n_;
  bool allMet_ = true;
};

// tamru on a forcing file of another length, for its peak memory.
struct MemoryRun {
  std::int32_t steps;
  ProcessFigures figures;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s PARAMETER_FILE FORCING_FILE [FORCING_FILE...]\n",
                 argv[0]);
    return 2;
  }
  const std::string parameterPath = argv[1];
  const std::string forcingPath = argv[2];
  const tamru::Parameters par = bench::readParameters(parameterPath);
  ScratchDirectory scratch;

  // The whole processes run first, while this one is still small: a child
  // started by posix_spawn shares its parent's memory until it replaces
  // its program, and the kernel counts that into the child's peak.
  const auto tamruDirectory =
      scratch.workingDirectory("tamru", forcingPath, parameterPath);
  const auto naiveDirectory =
      scratch.workingDirectory("naive", forcingPath, parameterPath);
  const ProcessFigures tamru =
      bestProcessRun(TAMRU_PROGRAM, tamruDirectory.string());
  const ProcessFigures naive =
      bestProcessRun(NAIVE_PROGRAM, naiveDirectory.string());
  std::vector<MemoryRun> memoryRuns;
  for (int k = 3; k < argc; ++k) {
    const auto directory = scratch.workingDirectory(
        "memory-" + std::to_string(k), argv[k], parameterPath);
    memoryRuns.push_back({stepCount(argv[k]),
                          bestProcessRun(TAMRU_PROGRAM, directory.string())});
  }
  const Agreement agreement =
      compareResults((tamruDirectory / "result.txt").string(),
                     (naiveDirectory / "result.txt").string());

  // Every large block comes fresh from the kernel, as in a new process,
  // instead of from memory a previous repetition freed.
  mallopt(M_MMAP_THRESHOLD, smallestMappedBlock);
  const tamru::Forcing forcing = bench::readForcing(forcingPath);
  const std::size_t n = forcing.steps();
  const PartTimes parts =
      timeParts(forcingPath, forcing, par, scratch.file("result.txt").string());

  Report report(n);
  std::printf("tamru benchmark: %zu steps (%s)\n\n", n, forcingPath.c_str());
  std::printf("  in process, best of %-26d %10s %10s\n", partRepetitions,
              "ns/step", "ms");
  report.part("reading (ForcingReader, step by step)", parts.reading);
  report.part("model (runModel into a new output array)", parts.modelFresh);
  report.part("model (runModel into a reused output array)", parts.modelReused);
  report.part("writing (ResultWriter to a file)", parts.writing);
  std::printf("\n  whole process, best of %-23d %10s %10s %10s\n",
              processRepetitions, "ns/step", "ms", "peak MB");
  report.process("tamru", tamru);
  report.process("naive_tamru (strtod, fprintf + fflush)", naive);
  std::printf("  %-46s %10.1f\n", "naive / tamru",
              naive.seconds / tamru.seconds);
  for (const MemoryRun& run : memoryRuns) {
    report.process(format("tamru, %d steps", run.steps), run.figures);
  }

  std::printf("\ngoals\n");
  report.goal("tamru at least 8x faster than naive",
              format("%.1fx (%.0f vs %.0f ms)", naive.seconds / tamru.seconds,
                     tamru.seconds * 1e3, naive.seconds * 1e3),
              naive.seconds >= speedupGoal * tamru.seconds);
  report.goal(format("tamru peak memory < 10 MB, %zu steps", n),
              format("%.2f MB", megabytes(peakBytes(tamru))),
              peakBytes(tamru) < peakMemoryGoal);
  for (const MemoryRun& run : memoryRuns) {
    report.goal(format("tamru peak memory < 10 MB, %d steps", run.steps),
                format("%.2f MB", megabytes(peakBytes(run.figures))),
                peakBytes(run.figures) < peakMemoryGoal);
  }
  report.goal("model via runModel <= 100 ns/step",
              format("%.1f ns/step (new output array)",
                     report.nanosecondsPerStep(parts.modelFresh)),
              report.nanosecondsPerStep(parts.modelFresh) <= modelNsGoal);
  report.goal(
      "both programs give the same values",
      format("%zu of %zu lines differ", agreement.disagreeing, agreement.lines),
      agreement.disagreeing == 0 && agreement.lines == n);
  return report.allMet() ? 0 : 1;
}
