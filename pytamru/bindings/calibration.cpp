// The search for parameters: objectives, methods, bounds, and the
// calibration itself with its progress hook.

#include "pytamru/bindings/conversions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/searches/bounds.h"
#include "core/searches/calibration.h"
#include "core/jobs/calibration_job.h"
#include "core/searches/methods.h"
#include "core/jobs/parameters_at_bounds.h"
#include "core/jobs/score_report_text.h"
#include "core/jobs/request_checks.h"
#include "core/scores/scores.h"
#include "core/searches/search.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// The first and last step of a period, 0-based.
using Steps = std::pair<std::size_t, std::size_t>;

std::vector<std::string> objectiveNames() {
  std::vector<std::string> names;
  for (tamru::fit::Objective objective : tamru::fit::allObjectives()) {
    names.push_back(tamru::fit::objectiveName(objective));
  }
  return names;
}

std::vector<std::string> methodNames() {
  std::vector<std::string> names;
  for (const tamru::fit::MethodRow& row : tamru::fit::methodTable()) {
    names.push_back(row.key);
  }
  return names;
}

// The method table's rows, each with the smallest budget for the 13 free
// parameters of the default bounds.
py::list methodTable() {
  tamru::fit::SearchSettings settings;
  std::size_t freeByDefault = 0;
  for (std::size_t k = 0; k < tamru::parameterCount; ++k) {
    freeByDefault += !tamru::fit::defaultBounds()[k].fixed();
  }
  py::list rows;
  for (const tamru::fit::MethodRow& row : tamru::fit::methodTable()) {
    settings.method = row.method;
    rows.append(py::dict(
        "key"_a = row.key, "name"_a = row.name,
        "description"_a = row.description,
        "evaluates_batches"_a = row.evaluatesBatches,
        "minimum_budget"_a = row.minimumBudget(settings, freeByDefault),
        "default"_a = row.method == tamru::fit::defaultMethod));
  }
  return rows;
}

py::list parametersAtBoundsOf(
    const std::vector<tamru::fit::ParameterAtBound>& list) {
  py::list rows;
  for (const tamru::fit::ParameterAtBound& p : list) {
    rows.append(py::dict("index"_a = p.index, "name"_a = p.name,
                         "value"_a = p.value,
                         "side"_a = tamru::fit::describe(p.side),
                         "bound"_a = p.bound));
  }
  return rows;
}

// Every parameter's range, the model's then the snow routine's.
std::vector<Range> rangesOf(const tamru::fit::Bounds& bounds) {
  std::vector<Range> ranges;
  for (const tamru::fit::Range& range : bounds) {
    ranges.emplace_back(range.lower, range.upper);
  }
  return ranges;
}

// The ranges as bounds, unchecked: the model's alone, the snow routine's
// then keeping their defaults, or every parameter's.
tamru::fit::Bounds boundsOf(const std::vector<Range>& ranges) {
  tamru::fit::Bounds bounds = tamru::fit::defaultBounds();
  if (ranges.size() != tamru::parameterCount &&
      ranges.size() != bounds.size()) {
    throw std::invalid_argument("the bounds need " +
                                std::to_string(tamru::parameterCount) +
                                " ranges, or " + std::to_string(bounds.size()) +
                                " with the snow routine's");
  }
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    bounds[k] = {ranges[k].first, ranges[k].second};
  }
  return bounds;
}

// What the search's observer needs from Python: the progress hook, and the
// first exception that the hook or a pending signal (Ctrl-C) raised, after
// which the search is asked to stop.
class PythonObserver {
 public:
  PythonObserver(tamru::fit::Objective objective, py::object hook)
      : objective_(objective), hook_(std::move(hook)) {}

  tamru::fit::Observer observer() {
    tamru::fit::Observer observer;
    observer.progress = [this](std::uint64_t evaluations, double best) {
      report(evaluations, best);
    };
    observer.stopRequested = [this] { return stop_; };
    return observer;
  }

  // Raises what the hook raised, unless it is KeyboardInterrupt; returns
  // whether it was.
  bool interrupted() {
    if (!failure_) {
      return false;
    }
    if (failure_->matches(PyExc_KeyboardInterrupt)) {
      return true;
    }
    throw *failure_;
  }

 private:
  void report(std::uint64_t evaluations, double best) {
    if (stop_) {
      return;
    }
    py::gil_scoped_acquire gil;
    try {
      if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
      }
      if (!hook_.is_none()) {
        hook_(evaluations, tamru::fit::scoreFromObjective(objective_, best));
      }
    } catch (py::error_already_set& error) {
      failure_ = std::move(error);
      stop_ = true;
    }
  }

  tamru::fit::Objective objective_;
  py::object hook_;
  std::optional<py::error_already_set> failure_;
  bool stop_ = false;
};

// The trace as columns: evaluation, value and best as scores read, and the
// free parameters of every point (one row each).
py::dict traceOf(const std::vector<tamru::fit::TraceRow>& trace,
                 tamru::fit::Objective objective, std::size_t dimension) {
  const std::size_t rows = trace.size();
  std::vector<std::uint64_t> evaluation(rows);
  std::vector<double> value(rows), best(rows), points(rows * dimension);
  for (std::size_t i = 0; i < rows; ++i) {
    evaluation[i] = trace[i].evaluation;
    value[i] = tamru::fit::scoreFromObjective(objective, trace[i].value);
    best[i] = tamru::fit::scoreFromObjective(objective, trace[i].best);
    std::copy(trace[i].point.begin(), trace[i].point.end(),
              points.begin() + i * dimension);
  }
  py::array_t<double> pointArray = arrayOf(std::move(points));
  return py::dict(
      "evaluation"_a = arrayOf(std::move(evaluation)),
      "value"_a = arrayOf(std::move(value)),
      "best"_a = arrayOf(std::move(best)),
      "points"_a = pointArray.reshape({static_cast<py::ssize_t>(rows),
                                       static_cast<py::ssize_t>(dimension)}));
}

// The best parameters' report over a period, None without one.
py::object reportOrNone(const char* name,
                        const std::optional<tamru::fit::PeriodScores>& scores,
                        std::optional<tamru::TimePoint> start) {
  if (!scores) {
    return py::none();
  }
  return periodReportOf(name, scores->report, scores->period, start);
}

// The validation report, closed by the line that says when the validation
// period shares steps with the calibration period, as tamru-fit says it.
py::object validationReport(const tamru::fit::CalibrationResult& result,
                            std::optional<tamru::TimePoint> start) {
  py::object report = reportOrNone("validation", result.validation, start);
  if (!result.validation) {
    return report;
  }
  const std::string note = tamru::fit::validationOverlapLine(
      result.calibration->period, result.validation->period);
  for (const char* key : {"text", "every_text"}) {
    report[key] = report[key].cast<std::string>() + note;
  }
  return report;
}

// The best point's parameters: the model's, then with snow the snow
// routine's, as the parameter file of a run with snow holds them.
std::vector<double> bestValues(const tamru::fit::CalibrationResult& result,
                               bool snow) {
  std::vector<double> values(result.best->begin(), result.best->end());
  if (snow) {
    values.insert(values.end(), result.bestSnow.begin(),
                  result.bestSnow.end());
  }
  return values;
}

py::dict calibrate(const Series& P, const Series& E0, const Series& observed,
                   const std::vector<Range>& ranges, std::size_t first,
                   std::size_t last, const std::optional<Steps>& validation,
                   const std::string& objectiveName,
                   const std::string& method, std::uint64_t seed,
                   std::size_t threads, std::uint64_t budget,
                   const CatchmentValue& catchmentValue,
                   const std::optional<std::string>& start, py::object hook,
                   bool snow, const std::optional<Series>& temperature) {
  tamru::fit::CalibrationRequest request;
  request.record = recordOf(P, E0, &observed);
  SnowValues snowValues;
  if (snow) {
    addSnowAir(request.record, temperature, start, snowValues);
  }
  request.catchment = catchmentOf(catchmentValue);
  request.bounds = boundsOf(ranges);
  request.start = startPointOf(start);
  request.calibration = {first, last};
  if (validation) {
    request.validation = {validation->first, validation->second};
  }
  request.objective = tamru::fit::objectiveNamed(objectiveName);
  request.settings.method = tamru::fit::methodNamed(method);
  request.settings.seed = seed;
  request.settings.budget = budget;
  if (threads != 0) {  // 0: every core
    request.threads = threads;
  }
  PythonObserver observer(request.objective, std::move(hook));
  tamru::fit::CalibrationResult result;
  {
    py::gil_scoped_release release;
    result = tamru::fit::calibrate(request, observer.observer());
  }
  const bool interrupted =
      observer.interrupted() ||
      result.search.reason == tamru::fit::StopReason::interrupted;
  return py::dict(
      "parameters"_a = result.best ? py::cast(bestValues(result, snow))
                                   : py::none(),
      "value"_a = result.bestScore, "defined"_a = result.defined(),
      "evaluations"_a = result.search.evaluations,
      "stop_reason"_a = tamru::fit::stopMessage(result.search),
      "interrupted"_a = interrupted, "threads"_a = result.threads,
      "free"_a = result.searched,
      "at_bounds"_a = parametersAtBoundsOf(result.atBounds),
      "trace"_a = traceOf(result.search.trace, request.objective,
                          result.searched.size()),
      "provenance"_a = tamru::fit::provenanceJson(result.provenance),
      "calibration"_a =
          reportOrNone("calibration", result.calibration, request.start),
      "validation"_a = validationReport(result, request.start),
      "simulated"_a = arrayOf(std::move(result.simulated)));
}

}  // namespace

tamru::fit::Bounds checkedBounds(const std::vector<Range>& ranges) {
  const tamru::fit::Bounds bounds = boundsOf(ranges);
  tamru::fit::checkBounds(bounds);
  return bounds;
}

void registerCalibration(py::module_& m) {
  py::register_exception<tamru::fit::BoundsError>(m, "BoundsError",
                                                  PyExc_ValueError);
  m.def("objective_names", &objectiveNames,
        "The objectives calibration optimises.");
  m.def("method_names", &methodNames,
        "The search methods calibration runs.");
  m.def("method_table", &methodTable,
        "The search methods as rows: key, name, description, "
        "evaluates_batches, minimum_budget (for the default bounds), "
        "default.");
  m.attr("default_method") = tamru::fit::methodKey(tamru::fit::defaultMethod);
  m.attr("default_budget") = tamru::fit::defaultBudget;
  m.def(
      "parameters_at_bounds",
      [](const std::vector<Range>& ranges,
         const tamru::Parameters& parameters) {
        return parametersAtBoundsOf(
            tamru::fit::parametersAtBounds(checkedBounds(ranges), parameters));
      },
      "bounds"_a, "parameters"_a,
      "The searched parameters within 1 % of their range's width from a "
      "bound: index, name, value, side (\"lower\" or \"upper\"), bound.");
  m.def(
      "default_bounds",
      [](bool snow) {
        std::vector<Range> ranges = rangesOf(tamru::fit::defaultBounds());
        if (!snow) {
          ranges.resize(tamru::parameterCount);
        }
        return ranges;
      },
      "snow"_a = false,
      "(lower, upper) of every parameter of the model by default; with "
      "snow, then of the snow routine's.");
  m.def(
      "read_bounds_file",
      [](const std::string& path) {
        return rangesOf(tamru::fit::readBoundsFile(path));
      },
      "path"_a,
      "(lower, upper) of every parameter from a bounds file, the model's "
      "then the snow routine's.");
  m.def("calibrate", &calibrate, "precipitation"_a, "evaporation"_a,
        "observed"_a, "bounds"_a, "first"_a, "last"_a, "validation"_a,
        "objective"_a, "method"_a, "seed"_a, "threads"_a, "budget"_a,
        "catchment"_a, "start"_a, "progress"_a, "snow"_a = false,
        "temperature"_a = py::none(),
        "The search of tamru-fit calibrate over the steps first..last "
        "(0-based, included), and the best parameters' discharge and "
        "reports over that period and the validation (first, last), if "
        "any; start (ISO 8601) dates the first step. With snow, the snow "
        "routine runs first on the air temperature (°C) of every step, its "
        "parameters searched within their default bounds and given after "
        "the model's.");
}

}  // namespace tamru_python
