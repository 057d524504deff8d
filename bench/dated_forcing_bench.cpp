// Reading dated forcing: ten years of hourly CSV against the same values
// as data.txt. Goal: the CSV takes at most twice data.txt's time. Prints
// the best of several reads of each; exit status 1 when the goal is missed.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/csv_forcing.h"
#include "formats/forcing_file.h"
#include "formats/hourly_time.h"
#include "bench/bench_support.h"

namespace {

constexpr int repetitions = 15;
constexpr double goal = 2.0;

// The data.txt values as text, each row dated from 2011-01-01T00:00.
std::string csvOf(const std::string& dataPath) {
  std::ifstream in(dataPath);
  std::size_t steps = 0;
  in >> steps;
  const tamru::TimePoint start = *tamru::parseTime("2011-01-01T00:00");
  std::string csv = "time,P,E,Q\n";
  std::string P, E, Q;
  for (std::size_t step = 1; step <= steps && in >> P >> E >> Q; ++step) {
    csv += tamru::formatTime(tamru::timeOfStep(start, step)) + "," + P + "," +
           E + "," + Q + "\n";
  }
  return csv;
}

// The best time of each reader, read in turns so that a busy spell of
// the machine falls on both alike.
template <typename ReadText, typename ReadCsv>
std::pair<double, double> bestOfEach(ReadText&& readText, ReadCsv&& readCsv) {
  double text = 1e300;
  double csv = 1e300;
  for (int k = 0; k < repetitions; ++k) {
    text = std::min(text, bench::timed(readText));
    csv = std::min(csv, bench::timed(readCsv));
  }
  return {text, csv};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_TXT CSV (written unless there)\n",
                 argv[0]);
    return 2;
  }
  const std::string dataPath = argv[1];
  const std::string csvPath = argv[2];
  if (!std::ifstream(csvPath)) {
    std::ofstream(csvPath, std::ios::binary) << csvOf(dataPath);
  }

  std::size_t steps = 0;
  std::size_t rows = 0;
  const auto [text, csv] = bestOfEach(
      [&] {
        tamru::Problems problems("bench", stderr);
        steps = tamru::readForcingFile(dataPath, problems).steps();
      },
      [&] { rows = tamru::readCsvForcing(csvPath, {}).steps(); });
  const double ratio = csv / text;
  std::printf("data.txt, %zu steps:  %.1f ms\n", steps, 1e3 * text);
  std::printf("CSV, %zu rows:        %.1f ms\n", rows, 1e3 * csv);
  std::printf("CSV / data.txt:         %.2f (goal: at most %.1f) %s\n", ratio,
              goal, ratio <= goal ? "met" : "MISSED");
  return ratio <= goal && rows == steps ? 0 : 1;
}
