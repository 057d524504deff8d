// Cost of the calibration objectives and of a full score report, in
// nanoseconds per step of the scored period, on 1,000,000 steps of
// synthetic hourly discharge: once with every observation present and once
// with a gauge record that has gaps. Not a test: it prints its figures.
//
// Goal: an objective costs at most 5% of one model run over the same steps,
// i.e. 2.5 ns a step for a model at about 50 ns a step (as tamru_bench
// measures runModel into a reused output array). NSE, KGE, KGE' and RMSE
// are held to it; log-NSE takes the logarithm of every simulated value and
// is printed with its share of a model step instead.
//
// Usage: scores_bench [STEPS]
// Exit status 1 when NSE, KGE, KGE' or RMSE misses the goal.

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/scores/scores.h"

namespace {

using tamru::fit::Objective;
using Clock = std::chrono::steady_clock;

constexpr std::size_t defaultSteps = 1000000;
constexpr std::size_t warmUp = 8760;
constexpr double modelNsPerStep = 50;
constexpr double budgetShare = 0.05;
constexpr double minimumSeconds = 0.3;
constexpr int minimumRepetitions = 5;

// A small deterministic generator (64-bit LCG), uniform in [0, 1).
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : state_(seed) {}
  double operator()() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_;
};

struct Series {
  std::vector<double> observed;
  std::vector<double> simulated;
};

// Base flow with storms that rise within hours and recede over days, and a
// simulation that follows it with a bias and 10% multiplicative noise.
// With gaps, about 5% of the observations are missing, in runs of 1 to 48
// hours, written as -999 or NaN.
Series syntheticSeries(std::size_t steps, bool gaps) {
  Uniform uniform(20240607);
  Series s;
  s.observed.resize(steps);
  s.simulated.resize(steps);
  double quickFlow = 0;
  std::size_t missingRun = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    if (uniform() < 0.01) quickFlow += 20 * uniform();
    quickFlow *= 0.97;
    const double flow = 0.5 + quickFlow;
    s.simulated[i] = 1.05 * flow * (0.9 + 0.2 * uniform());
    s.observed[i] = flow;
    if (gaps) {
      if (missingRun == 0 && uniform() < 0.002) {
        missingRun = 1 + static_cast<std::size_t>(48 * uniform());
      }
      if (missingRun > 0) {
        s.observed[i] =
            (i % 2 == 0) ? -999 : std::numeric_limits<double>::quiet_NaN();
        --missingRun;
      }
    }
  }
  return s;
}

// The fastest of repeated timings of work, in seconds.
template <typename Work>
double fastestSeconds(Work work) {
  double fastest = std::numeric_limits<double>::infinity();
  const Clock::time_point begin = Clock::now();
  for (int repetition = 0;
       repetition < minimumRepetitions ||
       std::chrono::duration<double>(Clock::now() - begin).count() <
           minimumSeconds;
       ++repetition) {
    const Clock::time_point start = Clock::now();
    work();
    fastest = std::min(
        fastest, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return fastest;
}

volatile double sink;

// Prints the figures of one series; false when a held objective misses the
// goal.
bool measure(const char* title, const Series& series) {
  const std::size_t steps = series.observed.size();
  const tamru::fit::Period period{std::min(warmUp, steps - 1), steps - 1};
  const tamru::fit::Scorer scorer(series.observed.data(), steps, period);
  const double periodSteps = static_cast<double>(scorer.periodSteps());
  const double budget = budgetShare * modelNsPerStep;
  std::printf("%s: %zu steps scored, %zu observations present\n", title,
              scorer.periodSteps(), scorer.presentObservations());
  bool met = true;
  for (Objective objective : tamru::fit::allObjectives()) {
    double value = 0;
    const double seconds = fastestSeconds([&] {
      value = scorer.objectiveValue(objective, series.simulated.data());
      sink = value;
    });
    const double ns = seconds * 1e9 / periodSteps;
    const bool held = objective != Objective::nseLog;
    const bool within = ns <= budget;
    std::printf(
        "  %-10s %6.2f ns/step  %5.1f%% of a model step  %-7s  score %.6f\n",
        tamru::fit::objectiveName(objective), ns, 100 * ns / modelNsPerStep,
        within ? "within" : (held ? "MISSED" : "over"),
        tamru::fit::scoreFromObjective(objective, value));
    met = met && (within || !held);
  }
  const double seconds = fastestSeconds([&] {
    const tamru::fit::ScoreReport report =
        scorer.scores(series.simulated.data());
    sink = report.scores[0].value;
  });
  std::printf("  %-10s %6.2f ns/step  (every score, for reports)\n", "report",
              seconds * 1e9 / periodSteps);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t steps = defaultSteps;
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || parsed < 2) {
      std::fprintf(stderr, "usage: scores_bench [STEPS >= 2]\n");
      return 2;
    }
    steps = static_cast<std::size_t>(parsed);
  }
  std::printf(
      "Objective cost per scored step; goal: at most %.0f%% of a %.0f ns "
      "model step (%.1f ns) for nse, kge, kge_prime and rmse.\n",
      100 * budgetShare, modelNsPerStep, budgetShare * modelNsPerStep);
  bool met = measure("Complete record", syntheticSeries(steps, false));
  met = measure("Record with gaps", syntheticSeries(steps, true)) && met;
  std::printf("%s\n", met ? "Goal met." : "Goal MISSED.");
  return met ? 0 : 1;
}
