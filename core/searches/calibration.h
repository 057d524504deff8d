#pragma once
// Calibration of the model against an observed discharge: the problem that
// every search method explores. A point holds the free parameters (those
// whose bounds are not one fixed value) of the model and, when the record
// has air temperatures, of the snow routine, in the order of the parameter
// file; its value is the objective of a model run from the first step to
// the end of the scored period.

#include <cstddef>
#include <functional>
#include <vector>

#include "core/searches/bounds.h"
#include "model/catchment.h"
#include "model/model_run.h"
#include "model/model_state.h"
#include "core/scores/scores.h"
#include "core/searches/search.h"
#include "core/searches/worker_pool.h"

namespace tamru {
namespace fit {

// The forcing and observations of a catchment, one value a step.
struct Record {
  const double* P;
  const double* E0;
  const double* observed;
  std::size_t steps;
  // The air temperature of every step for a run with the snow routine
  // (none: a run without snow), with the seasonal sine of each step when
  // the steps are dated.
  AirTemperature air{};
  bool snow() const { return air.T != nullptr; }
};

// Consecutive points of a batch that one thread runs side by side.
struct Chunk {
  std::size_t first;
  std::size_t size;
};

// count points shared among threads in chunks of at most batchLanes, at
// least one a thread while there are points, sizes as even as they can be,
// in order.
std::vector<Chunk> chunksFor(std::size_t count, std::size_t threads);

class CalibrationProblem : public Problem {
 public:
  // Keeps references to record, catchment and pool, which must outlive it.
  CalibrationProblem(const Record& record, const Catchment& catchment,
                     const Bounds& bounds, Period period, Objective objective,
                     WorkerPool& pool);

  const std::vector<double>& lower() const override { return lower_; }
  const std::vector<double>& upper() const override { return upper_; }
  // Runs the points' models across the pool's threads, each thread its
  // share of the points side by side.
  void evaluate(const std::vector<Point>& points,
                std::vector<double>& values) override;
  // The same runs, each point's discharge (from the first step to the end
  // of the period) handed to visit on the thread that ran it. A point may
  // carry values past the free parameters: the runs do not read them.
  using DischargeVisitor =
      std::function<void(std::size_t point, const double* discharge)>;
  void run(const std::vector<Point>& points, const DischargeVisitor& visit);

  // Every parameter of a point's run, its free values and the fixed ones,
  // in the order of the file; the model's of them; and the snow routine's
  // (every value 0 without snow).
  std::vector<double> valuesOf(const Point& point) const;
  Parameters parametersOf(const Point& point) const;
  SnowParameters snowParametersOf(const Point& point) const;
  const Scorer& scorer() const { return scorer_; }
  Objective objective() const { return objective_; }

 private:
  Record record_;
  const Catchment& catchment_;
  Bounds bounds_;
  Objective objective_;
  Scorer scorer_;
  WorkerPool& pool_;
  std::vector<double> lower_;
  std::vector<double> upper_;
  // Steps run: up to the end of the period.
  std::size_t steps_;
  // One discharge buffer per thread, a row of steps_ for each point it runs.
  std::vector<std::vector<double>> discharge_;
};

// The discharge of every step of record for par.
std::vector<double> simulateRecord(const Parameters& par, const Record& record,
                                   const Catchment& catchment);
// The same through the snow routine with snow when the record has air
// temperatures.
std::vector<double> simulateRecord(const Parameters& par,
                                   const SnowParameters& snow,
                                   const Record& record,
                                   const Catchment& catchment);

}  // namespace fit
}  // namespace tamru
