#pragma once
// Sampling the posterior of the model's parameters and an error model's by
// DREAM(ZS) (core/analyses/dream_zs.h) against the observed discharge of a
// calibration period, and the 95 % predictive band of the retained draws
// over that period and a validation period. Every door that samples
// (tamru-fit sample) hands a request to samplePosterior and presents its
// result. See docs/sampling.md.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/analyses/dream_zs.h"
#include "core/scores/period.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/searches/search.h"
#include "core/tables/likelihoods.h"
#include "formats/time_point.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

// The retained draws after burn-in that the band simulates, at most: they
// are taken evenly spaced among them, chain by chain within a generation.
constexpr std::size_t defaultBandDraws = 500;

struct SamplingRequest {
  // Forcing and observations; with air temperatures the snow routine's
  // parameters are sampled too.
  Record record;
  std::optional<TimePoint> start;  // of the first step, when dated
  Catchment catchment;
  Bounds bounds = defaultBounds();
  ErrorBounds errorBounds = defaultErrorBounds();
  Period calibration;  // 0-based; the steps before it warm up
  std::optional<Period> validation;
  Likelihood likelihood = defaultLikelihood;
  // Chains, difference pairs, budget (model runs), R-hat limit and seed.
  DreamSettings settings;
  std::size_t bandDraws = defaultBandDraws;
  std::optional<std::uint64_t> threads;  // none: one per core
};

// The band of one period, a value a step of it.
struct PeriodBand {
  const char* name;  // "calibration", "validation"
  Period period;
  // With the error model's noise: the 2.5 %, 50 % and 97.5 % quantiles;
  // of the simulations alone: the 2.5 % and 97.5 %.
  std::vector<double> lower, median, upper, parameterLower, parameterUpper;
  std::size_t observed = 0;  // steps with an observation
  double coverage = 0;       // share of those within [lower, upper]
  double meanWidth = 0;      // mean of upper - lower over those
};

struct SamplingResult {
  DreamResult dream;
  // The sampled values of a draw: the free parameters (rows of the
  // parameter table, in file order), then the likelihood's error
  // parameters whose bounds are not one value.
  std::vector<std::size_t> sampled;
  std::vector<ErrorParameter> sampledErrors;
  std::vector<PeriodBand> bands;  // calibration, then validation; none
                                  // when interrupted
  std::size_t bandDraws = 0;      // draws the band simulated
  std::size_t threads = 0;
  double seconds = 0;  // the sampling's wall-clock time
};

// What a door sees while the chains run; every call comes from the
// thread that called samplePosterior.
struct SamplingObserver {
  // After each generation: model runs so far.
  std::function<void(std::uint64_t runs)> progress;
  // After each generation: the checkpoint's new state and journal rows
  // (see core/jobs/sampling_checkpoint.h).
  std::function<void(const CheckpointUpdate& update)> checkpoint;
  // Asked before each generation; true stops the chains, and the result
  // has no band.
  std::function<bool()> stopRequested;
};

// What a checkpoint of request must have been made with to resume: the
// options and the fingerprints of the data.
std::string samplingInputs(const SamplingRequest& request);

// Checks the request (budget, threads, forcing, catchment, bounds of the
// parameters and of the error parameters, periods, observations in the
// calibration period, snow), then samples and computes the band. Throws
// RequestError or std::invalid_argument naming the problem before any run;
// ThreadStartError when the threads cannot be started.
// With resume (a checkpoint of the same request) the chains go on from it
// to the draws an uninterrupted sampling gives; a checkpoint of another
// throws CheckpointInputsMismatch, a damaged one std::runtime_error.
SamplingResult samplePosterior(const SamplingRequest& request,
                               const SamplingObserver& observer = {},
                               const Checkpoint* resume = nullptr);

// The q-quantile of sorted values, interpolated linearly between order
// statistics at position q (n - 1).
double quantileOfSorted(const std::vector<double>& sorted, double q);

}  // namespace fit
}  // namespace tamru
