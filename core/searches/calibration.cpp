#include "core/searches/calibration.h"

#include <algorithm>

#include "model/model_batch.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {

std::vector<Chunk> chunksFor(std::size_t count, std::size_t threads) {
  // Chunks of at most a batch's lanes, so that a thread that finishes early
  // takes more; at least one a thread while there are points enough.
  const std::size_t groups = (count + batchLanes - 1) / batchLanes;
  const std::size_t chunks = std::min(count, std::max(threads, groups));
  std::vector<Chunk> result;
  std::size_t first = 0;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t size = count / chunks + (c < count % chunks ? 1 : 0);
    result.push_back({first, size});
    first += size;
  }
  return result;
}

CalibrationProblem::CalibrationProblem(const Record& record,
                                       const Catchment& catchment,
                                       const Bounds& bounds, Period period,
                                       Objective objective, WorkerPool& pool)
    : record_(record),
      catchment_(catchment),
      bounds_(bounds),
      objective_(objective),
      scorer_(record.observed, record.steps, period),
      pool_(pool),
      steps_(period.last + 1),
      discharge_(pool.threads()) {
  for (std::size_t k = 0; k < parametersOfRun(record.snow()); ++k) {
    const Range& range = bounds_[k];
    if (!range.fixed()) {
      lower_.push_back(range.lower);
      upper_.push_back(range.upper);
    }
  }
}

std::vector<double> CalibrationProblem::valuesOf(const Point& point) const {
  std::vector<double> values(parametersOfRun(record_.snow()));
  std::size_t free = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    values[k] = bounds_[k].fixed() ? bounds_[k].lower : point.at(free++);
  }
  return values;
}

Parameters CalibrationProblem::parametersOf(const Point& point) const {
  const std::vector<double> values = valuesOf(point);
  Parameters par{};
  std::copy_n(values.begin(), parameterCount, par.begin());
  return par;
}

SnowParameters CalibrationProblem::snowParametersOf(const Point& point) const {
  const std::vector<double> values = valuesOf(point);
  SnowParameters snow{};
  if (record_.snow()) {
    std::copy_n(values.begin() + parameterCount, snowParameterCount,
                snow.begin());
  }
  return snow;
}

void CalibrationProblem::evaluate(const std::vector<Point>& points,
                                  std::vector<double>& values) {
  values.resize(points.size());
  run(points, [&](std::size_t k, const double* discharge) {
    values[k] = scorer_.objectiveValue(objective_, discharge);
  });
}

void CalibrationProblem::run(const std::vector<Point>& points,
                             const DischargeVisitor& visit) {
  const std::vector<Chunk> chunks = chunksFor(points.size(), pool_.threads());
  pool_.run(chunks.size(), [&](std::size_t item, std::size_t worker) {
    const Chunk& chunk = chunks[item];
    std::vector<Parameters> sets;
    std::vector<SnowParameters> snowSets;
    for (std::size_t k = chunk.first; k < chunk.first + chunk.size; ++k) {
      sets.push_back(parametersOf(points[k]));
      snowSets.push_back(snowParametersOf(points[k]));
    }
    std::vector<double>& discharge = discharge_[worker];
    discharge.resize(chunk.size * steps_);
    std::vector<double*> rows;
    for (std::size_t k = 0; k < chunk.size; ++k) {
      rows.push_back(discharge.data() + k * steps_);
    }
    runModels(sets.data(), snowSets.data(), record_.air, sets.size(),
              record_.P, record_.E0, steps_, rows.data(), catchment_);
    for (std::size_t k = 0; k < chunk.size; ++k) {
      visit(chunk.first + k, rows[k]);
    }
  });
}

std::vector<double> simulateRecord(const Parameters& par, const Record& record,
                                   const Catchment& catchment) {
  std::vector<double> discharge(record.steps);
  ModelSeries out;
  out.discharge = discharge.data();
  runModel(par, record.P, record.E0, record.steps, out, catchment);
  return discharge;
}

std::vector<double> simulateRecord(const Parameters& par,
                                   const SnowParameters& snow,
                                   const Record& record,
                                   const Catchment& catchment) {
  if (!record.snow()) return simulateRecord(par, record, catchment);
  std::vector<double> discharge(record.steps);
  ModelSeries out;
  out.discharge = discharge.data();
  runModel(par, SnowRun{snow, record.air}, record.P, record.E0, record.steps,
           out, catchment);
  return discharge;
}

}  // namespace fit
}  // namespace tamru
