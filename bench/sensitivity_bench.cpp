// The cost per run of a sensitivity analysis against the ensemble's
// (simulateSets) on the same series and the same number of runs, both on
// one thread: the design, the scores of every run and the estimators with
// their bootstrap must keep an analysis within 1.1 times the ensemble's
// cost per run. The ensemble keeps every run's discharge, which costs it
// memory traffic an analysis does not have; the model's runs alone, a
// batch's lanes at a time into one reused buffer, are the tighter measure
// and are printed too. Not a test: it prints its figures, in CPU time of
// the one thread (the machine may be shared).
//
// Usage: sensitivity_bench FORCING_FILE

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/analyses/saltelli_design.h"
#include "core/jobs/sensitivity_job.h"
#include "core/jobs/simulation_job.h"
#include "core/scores/time_periods.h"
#include "core/tables/score_table.h"
#include "model/model_batch.h"

namespace {

constexpr int repetitions = 3;
constexpr std::uint64_t samples = 64;

struct Variant {
  const char* name;
  tamru::fit::SensitivityMethod method;
  const char* scores;
  const char* windows;
};

// The design's parameter sets, for the ensemble to run the same sets.
std::vector<tamru::Parameters> designSets(
    const tamru::fit::SensitivityRequest& request, std::size_t factors) {
  const tamru::fit::SaltelliDesign design(samples, factors, false,
                                          request.seed);
  std::vector<tamru::Parameters> sets(design.runs());
  std::vector<double> unit(factors);
  for (std::size_t run = 0; run < design.runs(); ++run) {
    design.point(run, unit.data());
    sets[run] = tamru::fit::parametersAtPoint(request.bounds, unit.data());
  }
  return sets;
}

// The ensemble's runs without keeping their discharge: a batch's lanes at
// a time, into one buffer.
void runAlone(const tamru::fit::SetsRequest& ensemble) {
  const std::size_t steps = ensemble.record.steps;
  std::vector<double> discharge(tamru::batchLanes * steps);
  std::vector<double*> rows;
  for (std::size_t k = 0; k < tamru::batchLanes; ++k) {
    rows.push_back(discharge.data() + k * steps);
  }
  for (std::size_t first = 0; first < ensemble.sets.size();
       first += tamru::batchLanes) {
    const std::size_t count =
        std::min(tamru::batchLanes, ensemble.sets.size() - first);
    tamru::runModels(ensemble.sets.data() + first, count, ensemble.record.P,
                     ensemble.record.E0, steps, rows.data(),
                     ensemble.catchment);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) bench::die("usage: sensitivity_bench FORCING_FILE");
  const tamru::Forcing forcing = bench::readForcing(argv[1]);
  const tamru::fit::Record record{forcing.P.data(), forcing.E0.data(),
                                  forcing.observed.data(), forcing.steps()};
  tamru::fit::SensitivityRequest request;
  request.record = record;
  request.catchment = tamru::builtInCatchment();
  request.period = {0, forcing.steps() - 1};
  request.samples = samples;
  request.trajectories = 80;
  request.threads = 1;
  std::size_t factors = 0;
  for (const tamru::fit::Range& range : request.bounds) factors += !range.fixed();

  tamru::fit::SetsRequest ensemble{record, request.catchment,
                                   designSets(request, factors)};
  const double ensembleSeconds = bench::bestOf(repetitions, [&] {
    return bench::cpuTimed([&] { tamru::fit::simulateSets(ensemble); });
  });
  const double ensemblePerRun =
      ensembleSeconds / static_cast<double>(ensemble.sets.size());
  const double aloneSeconds = bench::bestOf(repetitions, [&] {
    return bench::cpuTimed([&] { runAlone(ensemble); });
  });
  const double alonePerRun =
      aloneSeconds / static_cast<double>(ensemble.sets.size());
  std::printf("%zu steps, %zu free parameters, one thread\n",
              forcing.steps(), factors);
  std::printf("%-44s %10.1f us a run\n", "ensemble (simulateSets)",
              1e6 * ensemblePerRun);
  std::printf("%-44s %10.1f us a run\n", "the model's runs alone",
              1e6 * alonePerRun);

  const std::vector<Variant> variants = {
      {"sobol, kge", tamru::fit::SensitivityMethod::sobol, "kge", ""},
      {"sobol, nse,kge,nse_log,pbias", tamru::fit::SensitivityMethod::sobol,
       "nse,kge,nse_log,pbias", ""},
      {"sobol, kge, windows of 30 days", tamru::fit::SensitivityMethod::sobol,
       "kge", "P30D"},
      {"morris, kge", tamru::fit::SensitivityMethod::morris, "kge", ""},
  };
  for (const Variant& variant : variants) {
    request.method = variant.method;
    request.scores = tamru::fit::scoresNamed(variant.scores);
    request.windows =
        tamru::fit::windowsFromText(variant.windows, request.period, std::nullopt);
    std::uint64_t runs = 0;
    const double seconds = bench::bestOf(repetitions, [&] {
      return bench::cpuTimed([&] {
        runs = tamru::fit::analyseSensitivity(request).runs;
      });
    });
    const double perRun = seconds / static_cast<double>(runs);
    std::printf("%-44s %10.1f us a run, %.3f x the ensemble's, %.3f x the "
                "runs alone (%llu runs)\n",
                variant.name, 1e6 * perRun, perRun / ensemblePerRun,
                perRun / alonePerRun, static_cast<unsigned long long>(runs));
  }
  return 0;
}
