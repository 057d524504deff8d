// Scores of a simulation against observations, and scored periods.

#include "pytamru/bindings/conversions.h"

#include "fit/periods.h"
#include "fit/scores.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// The report as plain values: (name, value or None, reason) for every
// score in the order reports show them.
py::dict reportOf(const tamru::fit::ScoreReport& report) {
  py::list scores;
  for (const tamru::fit::NamedScore& row : tamru::fit::reportRows(report)) {
    scores.append(py::make_tuple(row.name,
                                 row.score->defined
                                     ? py::object(py::float_(row.score->value))
                                     : py::object(py::none()),
                                 row.score->reason));
  }
  return py::dict("period_steps"_a = report.periodSteps,
                  "present_observations"_a = report.presentObservations,
                  "simulation_finite"_a = report.simulationFinite,
                  "epsilon"_a = report.epsilon, "scores"_a = scores);
}

py::dict scoreReport(const Series& observed, const Series& simulated,
                     std::size_t first, std::size_t last) {
  const std::size_t n = lengthOf(observed);
  const double* o = valuesOf(observed, n, "observed");
  const double* s = valuesOf(simulated, n, "simulated");
  tamru::fit::ScoreReport report;
  {
    py::gil_scoped_release release;
    report = tamru::fit::Scorer(o, n, {first, last}).scores(s);
  }
  return reportOf(report);
}

}  // namespace

void registerScores(py::module_& m) {
  py::register_exception<tamru::fit::PeriodError>(m, "PeriodError",
                                                  PyExc_ValueError);
  m.def("default_warmup", &tamru::fit::defaultWarmup, "steps"_a,
        "The default warm-up of a series of that many steps.");
  m.def(
      "choose_period",
      [](std::size_t steps, std::optional<std::size_t> warmup,
         std::optional<std::size_t> firstStep,
         std::optional<std::size_t> lastStep) {
        const tamru::fit::Period period =
            tamru::fit::choosePeriod(steps, warmup, firstStep, lastStep);
        return std::make_pair(period.first, period.last);
      },
      "steps"_a, "warmup"_a, "first_step"_a, "last_step"_a,
      "(first, last) 0-based, both included, from a warm-up or the first "
      "step and the last step counted from 1.");
  m.def("score_report", &scoreReport, "observed"_a, "simulated"_a, "first"_a,
        "last"_a, "Every score of the steps first..last (0-based, included).");
}

}  // namespace tamru_python
