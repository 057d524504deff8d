#pragma once
// Which parameters matter: a sensitivity analysis of scores of the model
// over the free parameters of a bounds box (those whose bounds are not one
// fixed value; with snow, the snow routine's too), by Sobol' indices or Morris screening
// (core/analyses/sensitivity_methods.h), over a period and, on request,
// each window of it. Every door that analyses (tamru-fit sensitivity, the
// Python package) hands a request to analyseSensitivity and presents its
// result. See docs/sensitivity.md.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/analyses/sensitivity_methods.h"
#include "core/scores/period.h"
#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "formats/time_point.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

struct SensitivityRequest {
  // Forcing and observations, one value a step; with air temperatures, the
  // snow routine runs before the model and its free parameters are
  // analysed too.
  Record record;
  // The time of the first step, when the forcing is dated.
  std::optional<TimePoint> start;
  Catchment catchment;
  Bounds bounds = defaultBounds();
  Period period;                // 0-based; the steps before it warm up
  std::vector<Period> windows;  // within the period; empty: the period
  std::vector<std::size_t> scores;  // rows of scoreTable(), at least one
  SensitivityMethod method = defaultSensitivityMethod;
  std::uint64_t samples = defaultSobolSamples;  // Sobol': N
  bool secondOrder = false;                     // Sobol': pairs too
  std::uint64_t trajectories = defaultMorrisTrajectories;  // Morris: r
  std::uint64_t levels = defaultMorrisLevels;              // Morris: p
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> threads;  // none: one per core
};

// The indices of one parameter for one score over one window, in the order
// of the method's columns (S1, S1_conf, ST, ST_conf or mu, mu_star,
// sigma, mu_star_conf); NaN where they cannot be estimated.
struct ParameterIndices {
  std::size_t score;      // row of scoreTable()
  std::size_t window;     // of SensitivityResult::windows
  std::size_t parameter;  // row of parameterTable()
  std::array<double, 4> values;
};

// The second-order index of a pair of parameters, parameter before other.
struct PairIndices {
  std::size_t score;
  std::size_t window;
  std::size_t parameter;
  std::size_t other;
  std::array<double, 2> values;  // S2, S2_conf
};

// What the estimates of one score over one window rest on: runs whose
// score was undefined, and the samples (rows of the Sobol' design, Morris
// trajectories) kept and left out because of them.
struct SampleCounts {
  std::size_t score;
  std::size_t window;
  std::size_t undefinedRuns;
  std::size_t keptSamples;
  std::size_t droppedSamples;
};

struct SensitivityResult {
  std::vector<std::size_t> analysed;  // the free parameters, in file order
  std::vector<Period> windows;        // 0-based, in order
  // Score by score (in the request's order), window by window, parameter
  // by parameter.
  std::vector<ParameterIndices> indices;
  std::vector<PairIndices> pairs;  // with secondOrder only
  std::vector<SampleCounts> counts;
  std::uint64_t runs = 0;
  std::size_t threads = 0;  // that ran the model
  double seconds = 0;       // the runs' wall-clock time
};

// Told after each slice of runs: how many are done of how many.
using RunsObserver = std::function<void(std::uint64_t done,
                                        std::uint64_t total)>;

// A point of the unit cube as parameters: each free one (in file order)
// lower + u (upper - lower), at most upper; the fixed ones their value.
// With snow (not null) the snow routine's follow the model's, and snow
// receives them.
Parameters parametersAtPoint(const Bounds& bounds, const double* unit,
                             SnowParameters* snow = nullptr);

// The runs a request costs: N (k + 2), N (2k + 2) with the second order,
// or r (k + 1), k the free parameters of its bounds.
std::uint64_t sensitivityRuns(const SensitivityRequest& request);

// Checks the request (threads, forcing depths, catchment, bounds, with
// snow the air temperatures, period and windows, scores, something free to
// analyse, the method's counts: a power of two of samples, an even number
// of levels), then runs the design on the pool's threads and estimates. Throws RequestError naming
// the problem, or BoundsError, before any run; ThreadStartError (from
// calibration_job.h) when the threads cannot be started.
SensitivityResult analyseSensitivity(const SensitivityRequest& request,
                                     const RunsObserver& observer = {});

// The checks of analyseSensitivity alone, for a door that counts the runs
// before it spreads them.
void checkSensitivityRequest(const SensitivityRequest& request);

// Those of its checks that the record does not enter, for a door that
// checks its options before it reads any forcing: bounds of the snow
// routine only with snow, the scores, something free to analyse (with
// snow, among the snow routine's parameters too), the method's counts and
// the runs they cost.
void checkSensitivityDesign(const SensitivityRequest& request, bool snow);

// The analysis in two parts, for a door that spreads the runs over
// machines: the scores of any slice of the design's runs, then the
// estimates from the scores of every run. The same request gives the same
// result as analyseSensitivity, however the runs were sliced.
//
// scores[s * W + w][k]: score s of the request's over window w (W the
// request's windows, or 1 for the period whole) of run k of the slice,
// NaN where undefined.
using DesignScores = std::vector<std::vector<double>>;

// The scores of runs first to first + count - 1 (counted from 0) of the
// request's design, on the request's threads (threads, when not null,
// receives how many ran). Checks the request as analyseSensitivity does,
// and refuses a slice beyond the design's runs.
DesignScores sensitivityScores(const SensitivityRequest& request,
                               std::uint64_t first, std::uint64_t count,
                               const RunsObserver& observer = {},
                               std::size_t* threads = nullptr);

// The indices from the scores of every run of the request's design (a
// column of sensitivityRuns() values for each score and window); threads
// and seconds are left 0. std::invalid_argument for columns of another
// shape.
SensitivityResult estimateSensitivity(const SensitivityRequest& request,
                                      const DesignScores& scores);

}  // namespace fit
}  // namespace tamru
