// Speed and quality of calibration. Not a test: it prints its figures and
// whether each goal is met.
//
//   throughput  model runs a second, each a one-year hourly run (8,760
//               steps, all scored, objective KGE) of a batch of random
//               points within the default bounds, on one thread and on all;
//               goal: all threads at least 1.8 times one thread on 2 cores.
//   quality     a synthetic catchment: the observed discharge is the
//               model's own output for the parameter file's values, over
//               two years of the example's weather (a year of warm-up, then
//               a year scored). SCE-UA and DDS, seeds 1 to 10, 5,000
//               evaluations, objective NSE: NSE >= 0.999 for at least 9 of
//               10 seeds each. SCE-UA with its default settings: NSE >=
//               0.9999. The same with 10% multiplicative noise on the
//               observations: within 0.01 NSE of what the true parameters
//               score against them.
//   scale       all 14 parameters free, ten years scored after a year of
//               warm-up (96,360 steps), 5,000 evaluations of SCE-UA: at most
//               40 s on one thread and 22 s on two; beside it, the time of
//               one model run over the same steps.
//
// Usage: calibration_bench [--quick] [--parts LIST] PARAMETER_FILE
//                          TWO_YEAR_FORCING ELEVEN_YEAR_FORCING
// Exit status 1 when a goal is missed.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "model/model_run.h"
#include "core/searches/search.h"

namespace {

using namespace tamru::fit;
using bench::format;
using bench::timed;

constexpr std::size_t hoursPerYear = 8760;
constexpr double throughputSeconds = 2;  // of batches, per measurement
constexpr int throughputRepetitions = 3;
constexpr std::size_t throughputBatch = 26;
constexpr double speedupGoal = 1.8;
constexpr double seedNseGoal = 0.999;
constexpr std::size_t seedMissesAllowed = 1;  // of 10 seeds
constexpr std::uint64_t seedBudget = 5000;
constexpr double defaultSearchNseGoal = 0.9999;
constexpr double noiseShare = 0.1;
constexpr std::uint64_t noiseSeed = 20240611;
constexpr double noiseNseTolerance = 0.01;
constexpr std::uint64_t scaleBudget = 5000;
constexpr double scaleOneThreadGoal = 40;  // s, for scaleBudget evaluations
constexpr double scaleTwoThreadGoal = 22;
constexpr int singleRunRepetitions = 20;

struct Options {
  bool quick = false;
  std::vector<std::string> parts = {"throughput", "quality", "scale"};
  std::string parameterFile;
  std::string twoYearForcing;
  std::string elevenYearForcing;

  bool runs(const std::string& part) const {
    return std::find(parts.begin(), parts.end(), part) != parts.end();
  }
};

// Goals and their verdicts, as they are judged.
class Verdicts {
 public:
  void judge(bool met, const std::string& what) {
    std::printf("  goal %s: %s\n", met ? "met" : "MISSED", what.c_str());
    if (!met) {
      missed_.push_back(what);
    }
  }
  void summarise() const {
    if (missed_.empty()) {
      std::printf("\nevery goal met\n");
      return;
    }
    std::printf("\ngoals missed:\n");
    for (const std::string& what : missed_) {
      std::printf("  %s\n", what.c_str());
    }
  }
  bool allMet() const { return missed_.empty(); }

 private:
  std::vector<std::string> missed_;
};

// Forcing and observations held for the length of a benchmark part.
struct Series {
  std::vector<double> P, E0, observed;

  Record record() const {
    return {P.data(), E0.data(), observed.data(), P.size()};
  }
};

// The first `steps` steps of a forcing file with its own observations.
Series gaugedSeries(const tamru::Forcing& forcing, std::size_t steps) {
  if (forcing.steps() < steps) {
    bench::die(
        format("calibration_bench: the forcing has %zu steps, %zu needed",
               forcing.steps(), steps));
  }
  return {{forcing.P.begin(), forcing.P.begin() + steps},
          {forcing.E0.begin(), forcing.E0.begin() + steps},
          {forcing.observed.begin(), forcing.observed.begin() + steps}};
}

// The first `steps` steps of the forcing with the model's own discharge for
// par as observations.
Series syntheticSeries(const tamru::Forcing& forcing, std::size_t steps,
                       const tamru::Parameters& par) {
  Series series = gaugedSeries(forcing, steps);
  series.observed =
      simulateRecord(par, series.record(), tamru::builtInCatchment());
  return series;
}

// Each observation times (1 + share * N(0, 1)), from a fixed seed.
std::vector<double> withMultiplicativeNoise(std::vector<double> observed,
                                            double share) {
  std::mt19937_64 generator(noiseSeed);
  std::normal_distribution<double> normal;
  for (double& value : observed) {
    value = value * (1 + share * normal(generator));
  }
  return observed;
}

// ---- throughput ----

std::vector<Point> randomPoints(const Problem& problem, std::size_t count) {
  std::mt19937_64 generator(1);
  std::uniform_real_distribution<double> uniform;
  std::vector<Point> points(count, Point(problem.dimension()));
  for (Point& point : points) {
    for (std::size_t k = 0; k < point.size(); ++k) {
      point[k] = problem.lower()[k] +
                 uniform(generator) * (problem.upper()[k] - problem.lower()[k]);
    }
  }
  return points;
}

struct Rate {
  double runsPerSecond = 0;
  double cores = 0;  // CPU time over wall time of that measurement
};

// Model runs a second through CalibrationProblem::evaluate on the pool:
// whole batches for at least throughputSeconds, the best of a few such
// measurements.
Rate runsPerSecond(const Series& series, WorkerPool& pool) {
  const Period period{0, series.P.size() - 1};
  CalibrationProblem problem(series.record(), tamru::builtInCatchment(),
                             defaultBounds(), period, Objective::kge, pool);
  const std::vector<Point> points = randomPoints(problem, throughputBatch);
  std::vector<double> values;
  Rate best;
  for (int r = 0; r < throughputRepetitions; ++r) {
    std::size_t runs = 0;
    const double cpuStart = bench::cpuSeconds();
    const bench::Clock::time_point start = bench::Clock::now();
    double seconds = 0;
    while (seconds < throughputSeconds) {
      problem.evaluate(points, values);
      runs += points.size();
      seconds = bench::secondsSince(start);
    }
    if (runs / seconds > best.runsPerSecond) {
      best = {runs / seconds, (bench::cpuSeconds() - cpuStart) / seconds};
    }
  }
  return best;
}

void measureThroughput(const tamru::Forcing& forcing, Verdicts& verdicts) {
  const Series series = gaugedSeries(forcing, hoursPerYear);
  WorkerPool one(1);
  WorkerPool all(0);
  std::printf(
      "\nthroughput: one-year hourly runs (%zu steps, warm-up 0, objective "
      "kge), batches of %zu random points within the default bounds\n",
      series.P.size(), throughputBatch);
  const Rate oneThread = runsPerSecond(series, one);
  const Rate allThreads = runsPerSecond(series, all);
  const double oneRate = oneThread.runsPerSecond;
  const double allRate = allThreads.runsPerSecond;
  std::printf(
      "  1 thread:   %8.1f runs/s, %.2f cores busy (%.1f ns a step, model "
      "and score)\n",
      oneRate, oneThread.cores, 1e9 / (oneRate * series.P.size()));
  std::printf("  %zu threads: %8.1f runs/s, %.2f cores busy\n", all.threads(),
              allRate, allThreads.cores);
  std::printf("  ratio:      %8.2f\n", allRate / oneRate);
  if (all.threads() == 2) {
    verdicts.judge(allRate >= speedupGoal * oneRate,
                   format("all threads %.2fx one thread, goal >= %.1fx on 2 "
                          "cores",
                          allRate / oneRate, speedupGoal));
  } else {
    std::printf("  (the goal is stated for 2 cores; this machine has %zu)\n",
                all.threads());
  }
}

// ---- quality ----

struct Outcome {
  double score;  // the objective as users read it (NSE for nse)
  std::uint64_t evaluations;
  double seconds;
  StopReason reason;
  std::uint64_t batches;
  // Rounds of the pool's threads the batches need, each thread running one
  // model at a time: evaluations / rounds bounds the speed-up over one
  // thread that the shapes of the batches allow.
  std::uint64_t rounds;
  // CPU time over wall time: below the threads when the machine's other
  // work took cores from the search, or threads waited for a batch's last.
  double cores;
};

Outcome calibrate(const Record& record, const tamru::fit::Bounds& bounds,
                  Period period, const SearchSettings& settings,
                  WorkerPool& pool) {
  CalibrationProblem problem(record, tamru::builtInCatchment(), bounds, period,
                             Objective::nse, pool);
  Outcome outcome{};
  std::uint64_t evaluated = 0;
  Observer observer;
  observer.progress = [&](std::uint64_t evaluations, double) {
    const std::uint64_t batch = evaluations - evaluated;
    evaluated = evaluations;
    outcome.batches += 1;
    outcome.rounds += (batch + pool.threads() - 1) / pool.threads();
  };
  SearchResult result;
  const double cpuStart = bench::cpuSeconds();
  outcome.seconds =
      timed([&] { result = search(problem, settings, observer); });
  outcome.cores = (bench::cpuSeconds() - cpuStart) / outcome.seconds;
  outcome.score = scoreFromObjective(Objective::nse, result.bestValue);
  outcome.evaluations = result.evaluations;
  outcome.reason = result.reason;
  return outcome;
}

void printOutcome(const std::string& label, const Outcome& outcome) {
  std::printf("  %-26s NSE %.6f  %6llu evaluations  %6.2f s  (%s)\n",
              label.c_str(), outcome.score,
              static_cast<unsigned long long>(outcome.evaluations),
              outcome.seconds, describe(outcome.reason));
}

void searchSeeds(Method method, const Series& series, Period period,
                 std::uint64_t seeds, WorkerPool& pool, Verdicts& verdicts) {
  std::size_t reached = 0;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    SearchSettings settings;
    settings.method = method;
    settings.seed = seed;
    settings.budget = seedBudget;
    const Outcome outcome =
        calibrate(series.record(), defaultBounds(), period, settings, pool);
    printOutcome(format("%s seed %llu", methodKey(method),
                        static_cast<unsigned long long>(seed)),
                 outcome);
    reached += outcome.score >= seedNseGoal ? 1 : 0;
  }
  verdicts.judge(
      reached + seedMissesAllowed >= seeds,
      format("%s reaches NSE >= %.3f within %llu evaluations for "
             "%zu of %llu seeds (at most %zu may miss)",
             methodKey(method), seedNseGoal,
             static_cast<unsigned long long>(seedBudget), reached,
             static_cast<unsigned long long>(seeds), seedMissesAllowed));
}

// The searches can only find the true parameters inside their box.
void dieOutsideDefaultBounds(const tamru::Parameters& par) {
  for (std::size_t k = 0; k < tamru::parameterCount; ++k) {
    const Range& range = defaultBounds()[k];
    if (!(range.lower <= par[k] && par[k] <= range.upper)) {
      bench::die(
          format("calibration_bench: the true %s, %g, is outside the "
                 "default bounds [%g, %g]",
                 tamru::fit::parameterTable()[k].fileName, par[k], range.lower, range.upper));
    }
  }
}

void measureQuality(const tamru::Forcing& forcing, const tamru::Parameters& par,
                    bool quick, Verdicts& verdicts) {
  dieOutsideDefaultBounds(par);
  Series series = syntheticSeries(forcing, 2 * hoursPerYear, par);
  const Period period{hoursPerYear, series.P.size() - 1};
  const std::uint64_t seeds = quick ? 3 : 10;
  WorkerPool pool(0);
  std::printf(
      "\nquality: synthetic catchment, %zu steps (warm-up %zu, %zu scored), "
      "observations = the model's output for the parameter file, objective "
      "nse, %zu threads\n",
      series.P.size(), period.first, period.last - period.first + 1,
      pool.threads());
  searchSeeds(Method::sceua, series, period, seeds, pool, verdicts);
  searchSeeds(Method::dds, series, period, seeds, pool, verdicts);

  const SearchSettings defaults;
  const Outcome exact =
      calibrate(series.record(), defaultBounds(), period, defaults, pool);
  printOutcome("sceua, default settings", exact);
  verdicts.judge(exact.score >= defaultSearchNseGoal,
                 format("sceua with its default budget (%llu) reaches NSE "
                        "%.6f, goal >= %.4f",
                        static_cast<unsigned long long>(defaults.budget),
                        exact.score, defaultSearchNseGoal));

  series.observed = withMultiplicativeNoise(series.observed, noiseShare);
  const Scorer scorer(series.observed.data(), series.P.size(), period);
  const std::vector<double> truth =
      simulateRecord(par, series.record(), tamru::builtInCatchment());
  const double trueNse = scoreFromObjective(
      Objective::nse, scorer.objectiveValue(Objective::nse, truth.data()));
  std::printf(
      "  noisy observations: obs * (1 + %.1f * N(0,1)), normal deviates of "
      "std::normal_distribution on mt19937_64 seeded %llu\n",
      noiseShare, static_cast<unsigned long long>(noiseSeed));
  std::printf("  %-26s NSE %.6f\n", "true parameters", trueNse);
  const Outcome noisy =
      calibrate(series.record(), defaultBounds(), period, defaults, pool);
  printOutcome("sceua, default settings", noisy);
  verdicts.judge(std::fabs(noisy.score - trueNse) <= noiseNseTolerance,
                 format("with noise, the search ends at NSE %.6f, the true "
                        "parameters score %.6f (goal: within %.2f)",
                        noisy.score, trueNse, noiseNseTolerance));
}

// ---- scale ----

// Every parameter free: the default bounds, and the initial moisture ratio
// from dry to full.
tamru::fit::Bounds allFree() {
  tamru::fit::Bounds bounds = defaultBounds();
  bounds[1] = {0, 1};  // initialMoistureRatio
  return bounds;
}

void measureScale(const tamru::Forcing& forcing, const tamru::Parameters& par,
                  bool quick, Verdicts& verdicts) {
  const Series series = gaugedSeries(forcing, 11 * hoursPerYear);
  const Period period{hoursPerYear, series.P.size() - 1};
  const std::uint64_t budget = quick ? scaleBudget / 5 : scaleBudget;
  // Goals in proportion to the evaluations: a quick run does a fifth.
  const double share = static_cast<double>(budget) / scaleBudget;
  SearchSettings settings;
  settings.budget = budget;
  // The whole budget is spent, whatever the stopping rules would say.
  settings.loops = 0;
  settings.convergence = 0;
  std::printf(
      "\nscale: 14 free parameters, %zu steps (warm-up %zu, %zu scored), the "
      "forcing file's own observations, sceua with %llu evaluations "
      "(stopping rules off), objective nse\n",
      series.P.size(), period.first, period.last - period.first + 1,
      static_cast<unsigned long long>(budget));
  // One run as the calibration makes it: into a discharge array that is
  // already in memory.
  std::vector<double> discharge(series.P.size());
  tamru::ModelSeries out;
  out.discharge = discharge.data();
  const double runSeconds = bench::bestOf(singleRunRepetitions, [&] {
    return timed([&] {
      tamru::runModel(par, series.P.data(), series.E0.data(), series.P.size(),
                      out);
    });
  });
  std::printf("  one model run:  %8.4f s (%.1f ns a step)\n", runSeconds,
              runSeconds * 1e9 / series.P.size());
  for (const std::size_t threads : {1, 2}) {
    WorkerPool pool(threads);
    const Outcome outcome =
        calibrate(series.record(), allFree(), period, settings, pool);
    printOutcome(format("sceua, %zu thread%s", threads, threads > 1 ? "s" : ""),
                 outcome);
    std::printf(
        "  %llu batches of %.1f points on average; their shapes allow at most "
        "%.2fx one thread; %.2f cores busy; calibration / one run: %.0f\n",
        static_cast<unsigned long long>(outcome.batches),
        static_cast<double>(outcome.evaluations) / outcome.batches,
        static_cast<double>(outcome.evaluations) / outcome.rounds,
        outcome.cores, outcome.seconds / runSeconds);
    const double goal =
        (threads == 1 ? scaleOneThreadGoal : scaleTwoThreadGoal) * share;
    verdicts.judge(outcome.seconds <= goal,
                   format("%llu evaluations on %zu thread(s) take %.1f s, "
                          "goal <= %.1f s",
                          static_cast<unsigned long long>(outcome.evaluations),
                          threads, outcome.seconds, goal));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"calibration_bench: speed and quality of calibration"};
  app.add_flag("--quick", options.quick,
               "a shortened run: 3 seeds instead of 10, a fifth of the scale "
               "budget (with goals in proportion)");
  app.add_option("--parts", options.parts,
                 "parts to run: throughput, quality, scale")
      ->delimiter(',')
      ->check(CLI::IsMember({"throughput", "quality", "scale"}))
      ->capture_default_str();
  app.add_option("PARAMETER_FILE", options.parameterFile,
                 "true parameters of the synthetic catchment")
      ->required();
  app.add_option("TWO_YEAR_FORCING", options.twoYearForcing,
                 "forcing file of 17,520 steps")
      ->required();
  app.add_option("ELEVEN_YEAR_FORCING", options.elevenYearForcing,
                 "forcing file of 96,360 steps")
      ->required();
  CLI11_PARSE(app, argc, argv);

  const tamru::Parameters par = bench::readParameters(options.parameterFile);
  Verdicts verdicts;
  if (options.runs("throughput") || options.runs("quality")) {
    const tamru::Forcing twoYears = bench::readForcing(options.twoYearForcing);
    if (options.runs("throughput")) {
      measureThroughput(twoYears, verdicts);
    }
    if (options.runs("quality")) {
      measureQuality(twoYears, par, options.quick, verdicts);
    }
  }
  if (options.runs("scale")) {
    measureScale(bench::readForcing(options.elevenYearForcing), par,
                 options.quick, verdicts);
  }
  verdicts.summarise();
  return verdicts.allMet() ? 0 : 1;
}
