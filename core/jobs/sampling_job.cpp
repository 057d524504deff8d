#include "core/jobs/sampling_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "core/analyses/keyed_random.h"
#include "core/jobs/calibration_job.h"
#include "core/jobs/fingerprint.h"
#include "core/jobs/sampling_checkpoint.h"
#include "core/jobs/request_checks.h"
#include "core/scores/log_likelihood.h"
#include "core/scores/scores.h"
#include "core/searches/worker_pool.h"
#include "formats/number_format.h"

namespace tamru {
namespace fit {

namespace {

// Every draw is kept in memory, a value a sampled parameter: beyond this
// many runs they would not fit a usual machine.
constexpr std::uint64_t maxSamplingBudget = 10000000;
// The part of the seed the band's noise is drawn from (the sampler's is 0).
constexpr std::uint64_t bandNoisePart = 1;
constexpr double bandLow = 0.025;
constexpr double bandMedian = 0.5;
constexpr double bandHigh = 0.975;

void checkErrorBounds(const ErrorBounds& bounds) {
  for (const ErrorParameterRow& row : errorParameterTable()) {
    const Range& range = bounds[static_cast<std::size_t>(row.parameter)];
    for (double value : {range.lower, range.upper}) {
      if (!row.domain.contains(value) || range.lower > range.upper) {
        throw RequestError(std::string("the bounds of ") + row.name +
                           " leave its domain " + row.domain.text());
      }
    }
  }
}

void checkRequest(const SamplingRequest& request) {
  checkBudget(request.settings.budget);
  if (request.settings.budget > maxSamplingBudget) {
    throw RequestError("--budget " + std::to_string(request.settings.budget) +
                       ": at most " + std::to_string(maxSamplingBudget) +
                       " runs in one sampling, whose draws are all kept");
  }
  checkCount(countLimit("chains"), request.settings.chains);
  if (request.threads) checkThreadCount(*request.threads);
  checkBoxJobData(request.record, request.start, request.catchment,
                  request.bounds, request.calibration, request.validation,
                  "sampling");
  checkErrorBounds(request.errorBounds);
  if (request.bandDraws == 0) {
    throw RequestError("the band needs at least one draw");
  }
}

// Where a point's values go: the free parameters first, then the free
// error parameters; the fixed error parameters keep their one value.
class PointLayout {
 public:
  PointLayout(const SamplingRequest& request, std::size_t freeParameters)
      : likelihood_(request.likelihood), first_(freeParameters) {
    for (ErrorParameter e : likelihoodRow(request.likelihood).errors) {
      const Range& range = request.errorBounds[static_cast<std::size_t>(e)];
      fixed_.push_back(range.fixed());
      values_.push_back(range.lower);
      if (!range.fixed()) free_.push_back(e);
    }
  }

  // The likelihood's error parameters of point, in its row's order.
  std::vector<double> errorsOf(const Point& point) const {
    std::vector<double> errors = values_;
    std::size_t next = first_;
    for (std::size_t k = 0; k < errors.size(); ++k) {
      if (!fixed_[k]) errors[k] = point[next++];
    }
    return errors;
  }

  Likelihood likelihood() const { return likelihood_; }
  const std::vector<ErrorParameter>& freeErrors() const { return free_; }

 private:
  Likelihood likelihood_;
  std::size_t first_;
  std::vector<bool> fixed_;
  std::vector<double> values_;
  std::vector<ErrorParameter> free_;
};

std::vector<std::size_t> freeParameters(const SamplingRequest& request) {
  std::vector<std::size_t> free;
  for (std::size_t k = 0; k < parametersOfRun(request.record.snow()); ++k) {
    if (!request.bounds[k].fixed()) free.push_back(k);
  }
  return free;
}

// The retained draws the band simulates: count of them evenly spaced
// among the draws after burn-in, generation by generation, chain by chain.
std::vector<Point> bandPoints(const DreamResult& dream, std::size_t count) {
  const DreamState& s = dream.state;
  const std::uint64_t kept =
      static_cast<std::uint64_t>(s.generations - dream.burnIn) * s.chains;
  const std::uint64_t taken = std::min<std::uint64_t>(count, kept);
  std::vector<Point> points;
  for (std::uint64_t i = 0; i < taken; ++i) {
    const std::uint64_t flat =
        static_cast<std::uint64_t>(dream.burnIn) * s.chains + i * kept / taken;
    const auto first = s.draws.begin() +
                       static_cast<std::ptrdiff_t>(flat * s.dimension);
    points.emplace_back(first, first + static_cast<std::ptrdiff_t>(s.dimension));
  }
  return points;
}

std::vector<Period> bandPeriods(const SamplingRequest& request) {
  std::vector<Period> periods{request.calibration};
  if (request.validation) periods.push_back(*request.validation);
  return periods;
}

// The simulated flows of each band point over the record's first steps,
// and the same with a draw of the error model's noise over each period,
// the noise drawn point by point, period by period, step by step.
struct BandRuns {
  std::vector<std::vector<double>> simulated;
  std::vector<std::vector<double>> noisy;
};

void addNoise(const ErrorModel& model, Period period, KeyedRandom& random,
              const std::vector<double>& simulated,
              std::vector<double>& noisy) {
  const double stationary = std::sqrt(1 - model.phi * model.phi);
  double eta = 0;
  for (std::size_t t = period.first; t <= period.last; ++t) {
    const double z = random.normal();
    eta = !model.autocorrelated ? z
          : t == period.first   ? z / stationary
                                : model.phi * eta + z;
    noisy[t] = simulated[t] + model.sigmaAt(simulated[t]) * eta;
  }
}

BandRuns runBand(const SamplingRequest& request, const PointLayout& layout,
                 const std::vector<Point>& points, WorkerPool& pool) {
  const std::vector<Period> periods = bandPeriods(request);
  std::size_t last = 0;
  for (const Period& p : periods) last = std::max(last, p.last);
  CalibrationProblem problem(request.record, request.catchment,
                             request.bounds, Period{0, last}, Objective::rmse,
                             pool);
  BandRuns runs;
  runs.simulated.resize(points.size());
  problem.run(points, [&](std::size_t k, const double* discharge) {
    runs.simulated[k].assign(discharge, discharge + last + 1);
  });
  KeyedRandom random(partKey(request.settings.seed, bandNoisePart));
  runs.noisy = runs.simulated;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::vector<double> errors = layout.errorsOf(points[k]);
    const ErrorModel model = errorModelOf(layout.likelihood(), errors.data());
    for (const Period& period : periods) {
      addNoise(model, period, random, runs.simulated[k], runs.noisy[k]);
    }
  }
  return runs;
}

std::vector<double> sortedColumn(const std::vector<std::vector<double>>& rows,
                                 std::size_t t) {
  std::vector<double> column;
  for (const std::vector<double>& row : rows) column.push_back(row[t]);
  std::sort(column.begin(), column.end());
  return column;
}

PeriodBand bandOf(const char* name, Period period, const BandRuns& runs,
                  const double* observed) {
  PeriodBand band{name, period, {}, {}, {}, {}, {}};
  double inside = 0;
  double width = 0;
  for (std::size_t t = period.first; t <= period.last; ++t) {
    const std::vector<double> noisy = sortedColumn(runs.noisy, t);
    const std::vector<double> simulated = sortedColumn(runs.simulated, t);
    band.lower.push_back(quantileOfSorted(noisy, bandLow));
    band.median.push_back(quantileOfSorted(noisy, bandMedian));
    band.upper.push_back(quantileOfSorted(noisy, bandHigh));
    band.parameterLower.push_back(quantileOfSorted(simulated, bandLow));
    band.parameterUpper.push_back(quantileOfSorted(simulated, bandHigh));
    if (isObservation(observed[t])) {
      band.observed += 1;
      inside += band.lower.back() <= observed[t] &&
                observed[t] <= band.upper.back();
      width += band.upper.back() - band.lower.back();
    }
  }
  const double n = static_cast<double>(band.observed);
  band.coverage = band.observed > 0 ? inside / n : std::nan("");
  band.meanWidth = band.observed > 0 ? width / n : std::nan("");
  return band;
}

}  // namespace

std::string samplingInputs(const SamplingRequest& request) {
  const DreamSettings& settings = request.settings;
  std::string errors;
  for (const Range& range : request.errorBounds) {
    errors += " " + shortestText(range.lower) + " " + shortestText(range.upper);
  }
  return std::string("likelihood ") + likelihoodKey(request.likelihood) +
         ", chains " + std::to_string(settings.chains) + ", seed " +
         std::to_string(settings.seed) + ", budget " +
         std::to_string(settings.budget) + ", rhat " +
         shortestText(settings.rhatLimit) + ", steps " +
         std::to_string(request.record.steps) + ", period " +
         std::to_string(request.calibration.first + 1) + " to " +
         std::to_string(request.calibration.last + 1) +
         (request.record.snow() ? ", snow" : "") + "; forcing " +
         forcingFingerprint(request.record).text() + " catchment " +
         catchmentFingerprint(request.catchment).text() + " bounds " +
         boundsFingerprint(request.bounds, request.record.snow()).text() +
         " errors" + errors;
}

double quantileOfSorted(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(position);
  if (below + 1 >= sorted.size()) return sorted.back();
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

SamplingResult samplePosterior(const SamplingRequest& request,
                               const SamplingObserver& observer,
                               const Checkpoint* resume) {
  checkRequest(request);
  std::optional<WorkerPool> pool;
  startWorkers(pool, request.threads);
  CalibrationProblem problem(request.record, request.catchment,
                             request.bounds, request.calibration,
                             Objective::rmse, *pool);
  if (problem.scorer().presentObservations() == 0) {
    throw RequestError("the calibration period has no observed discharge");
  }
  SamplingResult result;
  result.sampled = freeParameters(request);
  const PointLayout layout(request, result.sampled.size());
  result.sampledErrors = layout.freeErrors();
  std::vector<double> lower = problem.lower();
  std::vector<double> upper = problem.upper();
  for (ErrorParameter e : layout.freeErrors()) {
    lower.push_back(request.errorBounds[static_cast<std::size_t>(e)].lower);
    upper.push_back(request.errorBounds[static_cast<std::size_t>(e)].upper);
  }
  const double* observed = request.record.observed;
  const LogDensity target = [&](const std::vector<Point>& points,
                                std::vector<double>& densities) {
    densities.resize(points.size());
    problem.run(points, [&](std::size_t k, const double* discharge) {
      const std::vector<double> errors = layout.errorsOf(points[k]);
      densities[k] = logLikelihood(request.likelihood, errors.data(),
                                   observed, discharge, request.calibration);
    });
  };
  const std::string inputs = samplingInputs(request);
  std::optional<RestoredSampling> restored;
  if (resume) {
    restored = restoreSampling(*resume, inputs, request.settings, lower, upper);
  }
  SamplingJournal journal(inputs,
                          restored ? restored->state.logDensities.size() : 0,
                          restored ? restored->journalBytes : 0);
  DreamObserver watch;
  watch.generation = [&](const DreamState& s) {
    if (observer.progress) observer.progress(s.evaluations);
    if (observer.checkpoint) {
      const SamplingJournal::Update u = journal.update(s);
      observer.checkpoint({u.state, u.journalKept, u.journalRows});
    }
  };
  watch.stopRequested = observer.stopRequested;
  const auto clock = std::chrono::steady_clock::now();
  result.dream = sampleDreamZs(target, lower, upper, request.settings, watch,
                               restored ? &restored->state : nullptr);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock)
          .count();
  result.threads = pool->threads();
  if (result.dream.stop == DreamStop::interrupted) return result;
  const std::vector<Point> points =
      bandPoints(result.dream, request.bandDraws);
  result.bandDraws = points.size();
  const BandRuns runs = runBand(request, layout, points, *pool);
  result.bands.push_back(
      bandOf("calibration", request.calibration, runs, observed));
  if (request.validation) {
    result.bands.push_back(
        bandOf("validation", *request.validation, runs, observed));
  }
  return result;
}

}  // namespace fit
}  // namespace tamru
