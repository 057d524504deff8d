// The measured table behind the default method and budget: every method,
// budgets of 1,000 to 20,000 evaluations, seeds 1 to 10, objective NSE, on
// two catchments, one thread. Not a test: it prints the table (Markdown,
// for docs/methods.md) and which method reaches the lowest median 1 - NSE
// at each budget.
//
// Only DDS shapes its search by the budget (its neighbourhood narrows as
// the budget is spent), so it runs once per budget. The others run once
// with the largest budget: what a run with a smaller budget B reaches is
// what that run had reached after B evaluations (SCE-UA, which cuts its
// last batch to the budget), or after its last whole generation within B
// (the pagmo2 methods, which never start a generation beyond the budget,
// nor a CMA-ES restart). The bench checks this for seed 1 at the smallest
// budget before it measures.
//
//   synthetic  the forcing file's first 2,000 steps, observed discharge the
//              model's own for the parameter file's values: warm-up 1,000
//              steps, 1,000 scored. A perfect search reaches 1 - NSE = 0.
//   example    the example catchment's forcing and observations, its
//              default period (half the series warm-up).
//
// For each cell: the median and the worst over the seeds of 1 - NSE
// reached, the median KGE of the best parameters, and the median
// evaluations spent (a method may stop early by its own rules).
//
// Usage: method_table_bench [--seeds N] [--budgets LIST] [--methods LIST]
//                           PARAMETER_FILE FORCING EXAMPLE_FORCING

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/searches/methods.h"
#include "core/scores/periods.h"
#include "core/searches/search.h"

namespace {

using namespace tamru::fit;

constexpr std::size_t syntheticSteps = 2000;
constexpr std::size_t syntheticWarmup = 1000;

struct Basin {
  std::string name;
  std::vector<double> P, E0, observed;
  Period period;

  Record record() const {
    return {P.data(), E0.data(), observed.data(), P.size()};
  }
};

Basin synthetic(const tamru::Forcing& forcing,
                    const tamru::Parameters& par) {
  if (forcing.steps() < syntheticSteps) {
    bench::die(bench::format("method_table_bench: the forcing has %zu steps, "
                             "%zu needed",
                             forcing.steps(), syntheticSteps));
  }
  Basin c{"synthetic",
              {forcing.P.begin(), forcing.P.begin() + syntheticSteps},
              {forcing.E0.begin(), forcing.E0.begin() + syntheticSteps},
              {},
              {syntheticWarmup, syntheticSteps - 1}};
  c.observed = simulateRecord(par, c.record(), tamru::builtInCatchment());
  return c;
}

Basin example(const tamru::Forcing& forcing) {
  return {"example", forcing.P, forcing.E0, forcing.observed,
          choosePeriod(forcing.steps(), std::nullopt, std::nullopt,
                       std::nullopt)};
}

struct Reached {
  double oneMinusNse;
  double kge;
  std::uint64_t evaluations;
};

struct Search {
  SearchResult result;
  std::vector<std::uint64_t> batchEnds;  // evaluations after each batch
};

Search run(CalibrationProblem& problem, Method method, std::uint64_t budget,
           std::uint64_t seed, bool keepTrace) {
  SearchSettings settings;
  settings.method = method;
  settings.budget = budget;
  settings.seed = seed;
  settings.keepTrace = keepTrace;
  Search search;
  Observer observer;
  observer.progress = [&](std::uint64_t evaluations, double) {
    search.batchEnds.push_back(evaluations);
  };
  search.result = tamru::fit::search(problem, settings, observer);
  return search;
}

// The evaluations a run with this budget would have made: see the top.
std::uint64_t evaluationsWithin(const Search& search, Method method,
                                std::uint64_t budget) {
  if (method == Method::sceua) {
    return std::min(budget, search.result.evaluations);
  }
  std::uint64_t within = 0;
  for (std::uint64_t end : search.batchEnds) {
    if (end <= budget) within = end;
  }
  return within;
}

// The first row of the lowest value among the first `rows` (a NaN is the
// worst), as the search keeps its best.
const TraceRow& bestOf(const std::vector<TraceRow>& trace, std::uint64_t rows) {
  const auto orderable = [](double v) {
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < rows; ++i) {
    if (orderable(trace[i].value) < orderable(trace[best].value)) best = i;
  }
  return trace[best];
}

Reached reached(const Basin& c, const CalibrationProblem& problem,
                const Point& best, double bestValue,
                std::uint64_t evaluations) {
  const std::vector<double> discharge = simulateRecord(
      problem.parametersOf(best), c.record(), tamru::builtInCatchment());
  return {1 - scoreFromObjective(Objective::nse, bestValue),
          scoreFromObjective(Objective::kge, problem.scorer().objectiveValue(
                                                 Objective::kge,
                                                 discharge.data())),
          evaluations};
}

// What one seed reaches at each budget.
std::vector<Reached> reachedAtEachBudget(
    const Basin& c, Method method, const std::vector<std::uint64_t>& budgets,
    std::uint64_t seed, WorkerPool& pool) {
  CalibrationProblem problem(c.record(), tamru::builtInCatchment(),
                             defaultBounds(), c.period, Objective::nse, pool);
  std::vector<Reached> atBudgets;
  if (method == Method::dds) {
    for (std::uint64_t budget : budgets) {
      const SearchResult result = run(problem, method, budget, seed, false).result;
      atBudgets.push_back(reached(c, problem, result.best, result.bestValue,
                                  result.evaluations));
    }
    return atBudgets;
  }
  const Search longest = run(
      problem, method, *std::max_element(budgets.begin(), budgets.end()), seed,
      true);
  for (std::uint64_t budget : budgets) {
    const std::uint64_t rows = evaluationsWithin(longest, method, budget);
    const TraceRow& best = bestOf(longest.result.trace, rows);
    atBudgets.push_back(reached(c, problem, best.point, best.value, rows));
  }
  return atBudgets;
}

// A run with the smallest budget reaches, bit for bit, what a run with the
// next budget had reached within it.
void checkPrefixes(const Basin& c, const std::vector<Method>& methods,
                   std::vector<std::uint64_t> budgets, WorkerPool& pool) {
  if (budgets.size() < 2) return;
  std::sort(budgets.begin(), budgets.end());
  CalibrationProblem problem(c.record(), tamru::builtInCatchment(),
                             defaultBounds(), c.period, Objective::nse, pool);
  for (Method method : methods) {
    if (method == Method::dds) continue;
    const SearchResult alone = run(problem, method, budgets[0], 1, false).result;
    const Reached within =
        reachedAtEachBudget(c, method, {budgets[0], budgets[1]}, 1, pool)[0];
    if (alone.evaluations != within.evaluations ||
        1 - scoreFromObjective(Objective::nse, alone.bestValue) !=
            within.oneMinusNse) {
      bench::die(std::string("method_table_bench: ") + methodKey(method) +
                 " with a budget of " + std::to_string(budgets[0]) +
                 " does not reach what a longer run had reached within it");
    }
  }
  std::printf("checked on %s, seed 1: a run with a budget of %llu reaches "
              "what a run of %llu had reached within it\n",
              c.name.c_str(), static_cast<unsigned long long>(budgets[0]),
              static_cast<unsigned long long>(budgets[1]));
}

template <typename T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Cell {
  double medianOneMinusNse;
  double worstOneMinusNse;
  double medianKge;
  std::uint64_t medianEvaluations;
};

Cell cellOf(const std::vector<Reached>& seeds) {
  std::vector<double> misfits, kges;
  std::vector<std::uint64_t> evaluations;
  for (const Reached& r : seeds) {
    misfits.push_back(r.oneMinusNse);
    kges.push_back(r.kge);
    evaluations.push_back(r.evaluations);
  }
  return {median(misfits), *std::max_element(misfits.begin(), misfits.end()),
          median(kges), median(evaluations)};
}

// cells[budget][method] over the seeds; seconds[method] for all budgets.
struct Measured {
  std::vector<std::vector<Cell>> cells;
  std::vector<double> seconds;
};

Measured measure(const Basin& c, const std::vector<Method>& methods,
                 const std::vector<std::uint64_t>& budgets, std::uint64_t seeds,
                 WorkerPool& pool) {
  Measured measured{std::vector<std::vector<Cell>>(budgets.size()), {}};
  for (Method method : methods) {
    std::vector<std::vector<Reached>> byBudget(budgets.size());
    measured.seconds.push_back(bench::timed([&] {
      for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        const std::vector<Reached> atBudgets =
            reachedAtEachBudget(c, method, budgets, seed, pool);
        for (std::size_t b = 0; b < budgets.size(); ++b) {
          byBudget[b].push_back(atBudgets[b]);
        }
      }
    }));
    for (std::size_t b = 0; b < budgets.size(); ++b) {
      measured.cells[b].push_back(cellOf(byBudget[b]));
    }
    std::fprintf(stderr, "%s %s: %.0f s\n", c.name.c_str(), methodKey(method),
                 measured.seconds.back());
  }
  return measured;
}

void printTable(const Basin& c, const std::vector<Method>& methods,
                const std::vector<std::uint64_t>& budgets, std::uint64_t seeds,
                WorkerPool& pool) {
  checkPrefixes(c, methods, budgets, pool);
  const Measured measured = measure(c, methods, budgets, seeds, pool);
  std::printf(
      "\n### %s: steps %zu to %zu scored of %zu, %llu seeds, objective nse, "
      "1 thread\n\n",
      c.name.c_str(), c.period.first + 1, c.period.last + 1, c.P.size(),
      static_cast<unsigned long long>(seeds));
  std::printf(
      "| budget | method | median 1-NSE | worst 1-NSE | median KGE | median "
      "evaluations |\n|---:|---|---:|---:|---:|---:|\n");
  for (std::size_t b = 0; b < budgets.size(); ++b) {
    std::size_t best = 0;
    for (std::size_t m = 0; m < methods.size(); ++m) {
      const Cell& cell = measured.cells[b][m];
      std::printf("| %llu | %s | %.3g | %.3g | %.4f | %llu |\n",
                  static_cast<unsigned long long>(budgets[b]),
                  methodKey(methods[m]), cell.medianOneMinusNse,
                  cell.worstOneMinusNse, cell.medianKge,
                  static_cast<unsigned long long>(cell.medianEvaluations));
      if (cell.medianOneMinusNse <
          measured.cells[b][best].medianOneMinusNse) {
        best = m;
      }
    }
    std::printf("| %llu | **best: %s** | | | | |\n",
                static_cast<unsigned long long>(budgets[b]),
                methodKey(methods[best]));
  }
  std::printf("\nseconds for every seed and budget:");
  for (std::size_t m = 0; m < methods.size(); ++m) {
    std::printf(" %s %.0f", methodKey(methods[m]), measured.seconds[m]);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seeds = 10;
  std::vector<std::uint64_t> budgets = {1000, 5000, 10000, 20000};
  std::vector<std::string> methodKeys;
  for (const MethodRow& row : methodTable()) methodKeys.push_back(row.key);
  std::string parameterFile, forcingFile, exampleFile;
  CLI::App app{"method_table_bench: quality reached by every method"};
  app.add_option("--seeds", seeds, "seeds 1 to N")->capture_default_str();
  app.add_option("--budgets", budgets, "budgets")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("--methods", methodKeys, "methods")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("PARAMETER_FILE", parameterFile,
                 "true parameters of the synthetic catchment")
      ->required();
  app.add_option("FORCING", forcingFile, "forcing of at least 2,000 steps")
      ->required();
  app.add_option("EXAMPLE_FORCING", exampleFile,
                 "the example's forcing with observations")
      ->required();
  CLI11_PARSE(app, argc, argv);

  std::vector<Method> methods;
  for (const std::string& key : methodKeys) {
    const std::optional<Method> method = parseMethod(key);
    if (!method) {
      bench::die("method_table_bench: unknown method \"" + key +
                 "\": " + methodKeysText());
    }
    methods.push_back(*method);
  }
  const Basin catchments[] = {
      synthetic(bench::readForcing(forcingFile),
                bench::readParameters(parameterFile)),
      example(bench::readForcing(exampleFile))};
  WorkerPool pool(1);
  const double seconds = bench::timed([&] {
    for (const Basin& c : catchments) {
      printTable(c, methods, budgets, seeds, pool);
    }
  });
  std::printf("\n%zu calibrations in %.0f s on 1 thread\n",
              2 * methods.size() * budgets.size() * seeds, seconds);
  return 0;
}
