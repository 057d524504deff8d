#include "core/jobs/sensitivity_job.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "core/analyses/keyed_random.h"
#include "core/analyses/morris_design.h"
#include "core/analyses/morris_effects.h"
#include "core/analyses/saltelli_design.h"
#include "core/analyses/sobol_indices.h"
#include "core/analyses/sobol_sequence.h"
#include "core/jobs/calibration_job.h"
#include "core/jobs/request_checks.h"
#include "core/scores/scores.h"
#include "core/searches/worker_pool.h"
#include "model/model_batch.h"

namespace tamru {
namespace fit {

namespace {

// Runs handed to the threads between two reports of progress.
constexpr std::size_t runsPerSlice = 4096;
// The most levels of a Morris grid: beyond it, a slip of the keyboard.
constexpr std::uint64_t maxMorrisLevels = 1000;

// The parameters that the bounds leave free, in file order: the model's,
// and with snow the snow routine's.
std::vector<std::size_t> freeParameters(const Bounds& bounds, bool snow) {
  std::vector<std::size_t> free;
  for (std::size_t k = 0; k < parametersOfRun(snow); ++k) {
    if (!bounds[k].fixed()) free.push_back(k);
  }
  return free;
}

// Those of a request's run: with snow when its record has air
// temperatures.
std::vector<std::size_t> freeParameters(const SensitivityRequest& request) {
  return freeParameters(request.bounds, request.record.snow());
}

// The runs of the request's design over k free parameters.
std::uint64_t designRuns(const SensitivityRequest& request, std::uint64_t k) {
  if (request.method == SensitivityMethod::morris) {
    return request.trajectories * (k + 1);
  }
  return request.samples * ((request.secondOrder ? 2 * k : k) + 2);
}

// The nearest powers of two about n, for the refusal of another count.
std::string powersAbout(std::uint64_t n) {
  std::uint64_t below = 1;
  while (below <= n / 2) below *= 2;
  return std::to_string(below) + " or " + std::to_string(below * 2);
}

void checkSamples(std::uint64_t samples) {
  checkCount(countLimit("samples"), samples);
  if (samples < 2 || !isPowerOfTwo(samples)) {
    throw RequestError("--samples " + std::to_string(samples) +
                       ": must be a power of two, such as " +
                       (samples < 2 ? std::string("2 or 4")
                                    : powersAbout(samples)));
  }
}

void checkMorrisCounts(std::uint64_t trajectories, std::uint64_t levels) {
  checkCount(countLimit("samples"), trajectories);
  if (trajectories < 2) {
    throw RequestError("--trajectories " + std::to_string(trajectories) +
                       ": at least 2, so that the effects have a spread");
  }
  if (levels < 2 || levels % 2 != 0 || levels > maxMorrisLevels) {
    throw RequestError("--levels " + std::to_string(levels) +
                       ": must be an even number from 2 to " +
                       std::to_string(maxMorrisLevels) +
                       ", so that a step of p / (2 (p - 1)) lands on the "
                       "grid");
  }
}

void checkWindows(const SensitivityRequest& request) {
  for (const Period& window : request.windows) {
    checkPeriod(window, request.record.steps, "a window");
    if (window.first < request.period.first ||
        window.last > request.period.last) {
      throw RequestError("a window (steps " +
                         std::to_string(window.first + 1) + " to " +
                         std::to_string(window.last + 1) +
                         ") lies outside the period");
    }
  }
}

}  // namespace

void checkSensitivityDesign(const SensitivityRequest& request, bool snow) {
  if (!snow) checkNoSnowBounds(request.bounds, "sensitivity analysis");
  if (request.scores.empty()) {
    throw RequestError("no score to analyse");
  }
  for (std::size_t score : request.scores) {
    if (score >= scoreCount) throw RequestError("no such score");
  }
  const std::size_t free = freeParameters(request.bounds, snow).size();
  if (free == 0) {
    throw RequestError("every parameter is fixed by the bounds: nothing to "
                       "analyse");
  }
  if (request.method == SensitivityMethod::sobol) {
    checkSamples(request.samples);
    if (2 * free > maxSobolDimensions) {
      throw RequestError(std::to_string(free) +
                         " free parameters: Sobol' indices take at most " +
                         std::to_string(maxSobolDimensions / 2));
    }
  } else {
    checkMorrisCounts(request.trajectories, request.levels);
  }
  const std::uint64_t runs = designRuns(request, free);
  if (runs > maxBudget) {
    throw RequestError(std::to_string(runs) + " runs: at most " +
                       std::to_string(maxBudget) + " in one analysis");
  }
}

void checkSensitivityRequest(const SensitivityRequest& request) {
  if (request.threads) checkThreadCount(*request.threads);
  checkForcing(request.record, request.start);
  checkCatchment(request.catchment);
  checkBounds(request.bounds);
  checkPeriod(request.period, request.record.steps, "the period");
  checkWindows(request);
  checkSnowBounds(request.bounds, request.record, request.start,
                  "sensitivity analysis");
  checkSensitivityDesign(request, request.record.snow());
}

namespace {

// The windows a request scores: its own, or its period whole.
std::vector<Period> windowsOf(const SensitivityRequest& request) {
  return request.windows.empty() ? std::vector<Period>{request.period}
                                 : request.windows;
}

// The scores of a slice of a design's runs on the pool's threads, as
// DesignScores holds them.
class DesignRunner {
 public:
  DesignRunner(const SensitivityRequest& request, WorkerPool& pool)
      : request_(request),
        pool_(pool),
        steps_(request.period.last + 1),
        factors_(freeParameters(request).size()),
        discharge_(pool.threads()) {
    for (const Period& window : windowsOf(request)) {
      scorers_.emplace_back(request.record.observed, request.record.steps,
                            window);
    }
  }

  template <class Design>
  DesignScores run(const Design& design, std::size_t first,
                   std::size_t count, const RunsObserver& observer) {
    DesignScores outputs(request_.scores.size() * scorers_.size(),
                         std::vector<double>(count));
    for (std::size_t done = 0; done < count; done += runsPerSlice) {
      const std::size_t size = std::min(runsPerSlice, count - done);
      const std::vector<Chunk> chunks = chunksFor(size, pool_.threads());
      pool_.run(chunks.size(), [&](std::size_t item, std::size_t worker) {
        runChunk(design, first, done + chunks[item].first, chunks[item].size,
                 worker, outputs);
      });
      if (observer) observer(done + size, count);
    }
    return outputs;
  }

 private:
  // Runs first + offset onwards, size of them, into outputs from offset.
  template <class Design>
  void runChunk(const Design& design, std::size_t first, std::size_t offset,
                std::size_t size, std::size_t worker, DesignScores& outputs) {
    const bool snow = request_.record.snow();
    std::vector<Parameters> sets(size);
    std::vector<SnowParameters> snowSets(size);
    std::vector<double> unit(factors_);
    for (std::size_t k = 0; k < size; ++k) {
      design.point(first + offset + k, unit.data());
      sets[k] = parametersAtPoint(request_.bounds, unit.data(),
                                  snow ? &snowSets[k] : nullptr);
    }
    std::vector<double>& discharge = discharge_[worker];
    discharge.resize(size * steps_);
    std::vector<double*> rows;
    for (std::size_t k = 0; k < size; ++k) {
      rows.push_back(discharge.data() + k * steps_);
    }
    runModels(sets.data(), snow ? snowSets.data() : nullptr,
              request_.record.air, size, request_.record.P,
              request_.record.E0, steps_, rows.data(), request_.catchment);
    const std::size_t windows = scorers_.size();
    std::vector<double> values(request_.scores.size());
    for (std::size_t k = 0; k < size; ++k) {
      for (std::size_t w = 0; w < windows; ++w) {
        scorers_[w].values(rows[k], request_.scores, values.data());
        for (std::size_t s = 0; s < values.size(); ++s) {
          outputs[s * windows + w][offset + k] = values[s];
        }
      }
    }
  }

  const SensitivityRequest& request_;
  WorkerPool& pool_;
  std::size_t steps_;
  std::size_t factors_;
  std::vector<Scorer> scorers_;
  std::vector<std::vector<double>> discharge_;
};

BootstrapSettings bootstrapOf(const SensitivityRequest& request) {
  return {bootstrapResamples, confidenceQuantile,
          partKey(request.seed, bootstrapPart)};
}

void addSobol(const SaltelliDesign& design, const std::vector<double>& values,
              const SensitivityRequest& request, std::size_t score,
              std::size_t window, SensitivityResult& result) {
  const SobolEstimates e = estimateSobol(design, values, bootstrapOf(request));
  result.counts.push_back({score, window, e.undefinedRuns, e.keptRows,
                           e.droppedRows});
  const std::vector<std::size_t>& free = result.analysed;
  for (std::size_t i = 0; i < free.size(); ++i) {
    result.indices.push_back({score, window, free[i],
                              {e.first[i], e.firstConf[i], e.total[i],
                               e.totalConf[i]}});
  }
  std::size_t pair = 0;
  for (std::size_t i = 0; i < free.size() && design.secondOrder(); ++i) {
    for (std::size_t j = i + 1; j < free.size(); ++j, ++pair) {
      result.pairs.push_back({score, window, free[i], free[j],
                              {e.second[pair], e.secondConf[pair]}});
    }
  }
}

void addMorris(const MorrisDesign& design, const std::vector<double>& values,
               const SensitivityRequest& request, std::size_t score,
               std::size_t window, SensitivityResult& result) {
  const MorrisEstimates e =
      estimateMorris(design, values, bootstrapOf(request));
  result.counts.push_back({score, window, e.undefinedRuns,
                           e.keptTrajectories, e.droppedTrajectories});
  const std::vector<std::size_t>& free = result.analysed;
  for (std::size_t i = 0; i < free.size(); ++i) {
    result.indices.push_back(
        {score, window, free[i],
         {e.mu[i], e.muStar[i], e.sigma[i], e.muStarConf[i]}});
  }
}

// The result's frame: what was analysed, over which windows.
SensitivityResult resultOf(const SensitivityRequest& request,
                           std::uint64_t runs) {
  SensitivityResult result;
  result.analysed = freeParameters(request);
  result.windows = windowsOf(request);
  result.runs = runs;
  return result;
}

// Estimates every score over every window of the design's scores with add.
template <class Design, class Add>
void estimate(const Design& design, const DesignScores& scores,
              const SensitivityRequest& request, Add add,
              SensitivityResult& result) {
  const std::size_t windows = result.windows.size();
  for (std::size_t s = 0; s < request.scores.size(); ++s) {
    for (std::size_t w = 0; w < windows; ++w) {
      add(design, scores[s * windows + w], request, request.scores[s], w,
          result);
    }
  }
}

// use(design, add) with the request's design and the estimator of its
// method (addSobol or addMorris).
template <class Use>
auto withDesign(const SensitivityRequest& request, Use use) {
  const std::size_t k = freeParameters(request).size();
  if (request.method == SensitivityMethod::sobol) {
    return use(SaltelliDesign(request.samples, k, request.secondOrder,
                              request.seed),
               addSobol);
  }
  return use(MorrisDesign(request.trajectories, k, request.levels,
                          request.seed),
             addMorris);
}

// The runs first to first + count - 1 of the request's design, within it.
void checkSlice(const SensitivityRequest& request, std::uint64_t first,
                std::uint64_t count) {
  const std::uint64_t runs = sensitivityRuns(request);
  if (first > runs || count > runs - first) {
    throw RequestError("runs " + std::to_string(first + 1) + " to " +
                       std::to_string(first + count) + " of an analysis of " +
                       std::to_string(runs) + " runs");
  }
}

}  // namespace

Parameters parametersAtPoint(const Bounds& bounds, const double* unit,
                             SnowParameters* snow) {
  std::vector<double> values(parametersOfRun(snow != nullptr));
  std::size_t f = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const Range& range = bounds[k];
    values[k] =
        range.fixed()
            ? range.lower
            : std::min(range.lower + unit[f++] * (range.upper - range.lower),
                       range.upper);
  }
  Parameters par{};
  std::copy_n(values.begin(), parameterCount, par.begin());
  if (snow) {
    std::copy_n(values.begin() + parameterCount, snowParameterCount,
                snow->begin());
  }
  return par;
}

std::uint64_t sensitivityRuns(const SensitivityRequest& request) {
  return designRuns(request, freeParameters(request).size());
}

DesignScores sensitivityScores(const SensitivityRequest& request,
                               std::uint64_t first, std::uint64_t count,
                               const RunsObserver& observer,
                               std::size_t* threads) {
  checkSensitivityRequest(request);
  checkSlice(request, first, count);
  std::optional<WorkerPool> pool;
  startWorkers(pool, request.threads);
  if (threads) *threads = pool->threads();
  DesignRunner runner(request, *pool);
  return withDesign(request, [&](const auto& design, auto) {
    return runner.run(design, first, count, observer);
  });
}

SensitivityResult estimateSensitivity(const SensitivityRequest& request,
                                      const DesignScores& scores) {
  checkSensitivityRequest(request);
  const std::uint64_t runs = sensitivityRuns(request);
  if (scores.size() != request.scores.size() * windowsOf(request).size() ||
      std::any_of(scores.begin(), scores.end(),
                  [runs](const std::vector<double>& column) {
                    return column.size() != runs;
                  })) {
    throw std::invalid_argument(
        "the scores of a sensitivity analysis need a column of " +
        std::to_string(runs) + " runs for each score and window");
  }
  SensitivityResult result = resultOf(request, runs);
  withDesign(request, [&](const auto& design, auto add) {
    estimate(design, scores, request, add, result);
    return 0;
  });
  return result;
}

SensitivityResult analyseSensitivity(const SensitivityRequest& request,
                                     const RunsObserver& observer) {
  checkSensitivityRequest(request);
  const std::uint64_t runs = sensitivityRuns(request);
  std::size_t threads = 0;
  const auto clock = std::chrono::steady_clock::now();
  const DesignScores scores =
      sensitivityScores(request, 0, runs, observer, &threads);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock)
          .count();
  SensitivityResult result = estimateSensitivity(request, scores);
  result.threads = threads;
  result.seconds = seconds;
  return result;
}

}  // namespace fit
}  // namespace tamru
