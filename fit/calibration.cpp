#include "fit/calibration.h"

#include "model/model_run.h"

namespace tamru {
namespace fit {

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
      discharge_(pool.threads(), std::vector<double>(period.last + 1)) {
  for (const Range& range : bounds_) {
    if (!range.fixed()) {
      lower_.push_back(range.lower);
      upper_.push_back(range.upper);
    }
  }
}

Parameters CalibrationProblem::parametersOf(const Point& point) const {
  Parameters par{};
  std::size_t free = 0;
  for (std::size_t k = 0; k < parameterCount; ++k) {
    par[k] = bounds_[k].fixed() ? bounds_[k].lower : point.at(free++);
  }
  return par;
}

void CalibrationProblem::evaluate(const std::vector<Point>& points,
                                  std::vector<double>& values) {
  values.resize(points.size());
  pool_.run(points.size(), [&](std::size_t item, std::size_t worker) {
    std::vector<double>& discharge = discharge_[worker];
    ModelSeries out;
    out.discharge = discharge.data();
    runModel(parametersOf(points[item]), record_.P, record_.E0,
             discharge.size(), out, catchment_);
    values[item] = scorer_.objectiveValue(objective_, discharge.data());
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

}  // namespace fit
}  // namespace tamru
