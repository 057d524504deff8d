#pragma once
// Calibrating the model: the search for the parameters that optimise an
// objective over a calibration period, and what the best ones give over
// that period and a validation period. Every door that calibrates
// (tamru-fit calibrate, the Python package and through it the cluster)
// hands a request to calibrate and presents its result; what a door keeps
// to itself (signals, a progress bar, checkpoint files) it gives as the
// observer and the checkpoint to resume from.

#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "formats/time_point.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/tables/objectives.h"
#include "core/jobs/parameters_at_bounds.h"
#include "core/jobs/provenance.h"
#include "core/jobs/score_job.h"
#include "core/searches/search.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

struct CalibrationRequest {
  // Forcing and observations, one value a step; with air temperatures, the
  // snow routine runs before the model and its parameters are searched too.
  Record record;
  // The time of the first step, when the forcing is dated.
  std::optional<TimePoint> start;
  Catchment catchment;
  Bounds bounds = defaultBounds();
  Period calibration;  // 0-based
  std::optional<Period> validation;
  Objective objective = defaultObjective;
  // Method, seed, budget, whether to keep the trace, and the line that a
  // checkpoint records as its inputs.
  SearchSettings settings;
  std::optional<std::uint64_t> threads;  // none: one per core
};

struct CalibrationResult {
  // The search as it ended: best point, evaluations, stop reason, trace.
  SearchResult search;
  // The objective of the best point as users read it (the score).
  double bestScore = 0;
  // Every parameter of the best point; none when nothing was evaluated.
  std::optional<Parameters> best;
  // The snow routine's of the best point, with snow (every value 0
  // without).
  SnowParameters bestSnow{};
  // The indexes (in the order of the parameter file) of the searched
  // parameters: a point's and a trace row's values, in order.
  std::vector<std::size_t> searched;
  // The best parameters over each period; none unless some parameter set
  // gave a defined objective.
  std::optional<PeriodScores> calibration;
  std::optional<PeriodScores> validation;
  // The best parameters' discharge (m3/s) at every step of the record, from
  // which both periods were scored; empty when calibration is none.
  std::vector<double> simulated;
  std::vector<ParameterAtBound> atBounds;
  Provenance provenance;
  std::size_t threads = 0;  // that evaluated
  double seconds = 0;       // the search's wall-clock time

  // Whether some parameter set gave a defined objective.
  bool defined() const { return calibration.has_value(); }
};

// Thrown when the threads of the request cannot be started.
struct ThreadStartError : std::system_error {
  ThreadStartError(const std::system_error& error, std::uint64_t threads)
      : std::system_error(error), threads(threads) {}
  std::uint64_t threads;  // asked for; 0: one per core
};

// Starts `threads` workers (none: one per core) into pool; throws
// ThreadStartError when they cannot be started.
void startWorkers(std::optional<WorkerPool>& pool,
                  std::optional<std::uint64_t> threads);

// Checks the request (budget, threads, forcing depths, catchment, bounds,
// periods, and that the observations leave something to optimise), then
// searches. Throws RequestError naming a problem of the request, or
// BoundsError for a bound outside its parameter's domain, before anything
// is run; ThreadStartError; and what search() throws (settings it refuses,
// a checkpoint that does not fit). observer and resume are search()'s.
CalibrationResult calibrate(const CalibrationRequest& request,
                            const Observer& observer = {},
                            const Checkpoint* resume = nullptr);

}  // namespace fit
}  // namespace tamru
