// Scores of a simulation against observations, scored periods, the tables
// of scores and objectives, and the water balance of a period.

#include "fit/scores.h"

#include <cstring>

#include "fit/calibration.h"
#include "fit/objectives.h"
#include "fit/periods.h"
#include "fit/score_job.h"
#include "fit/score_table.h"
#include "fit/water_balance.h"
#include "pytamru/bindings/conversions.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// True, False, or None when the best value is a target (1 or 0).
py::object higherIsBetter(tamru::fit::Better better) {
  if (better == tamru::fit::Better::closerToIdeal) return py::none();
  return py::bool_(better == tamru::fit::Better::higher);
}

py::dict scoreRowOf(const tamru::fit::ScoreRow& row) {
  return py::dict(
      "key"_a = row.key, "label"_a = row.label, "long_name"_a = row.longName,
      "unit"_a = row.unit, "higher_is_better"_a = higherIsBetter(row.better),
      "ideal"_a = row.ideal, "headline"_a = row.headline, "note"_a = row.note);
}

py::list scoreTable() {
  py::list rows;
  for (const tamru::fit::ScoreRow& row : tamru::fit::scoreTable()) {
    rows.append(scoreRowOf(row));
  }
  return rows;
}

// The row of the score it optimises, with what is minimised and the other
// spelling that is read too.
py::list objectiveTable() {
  py::list rows;
  for (const tamru::fit::ObjectiveRow& row : tamru::fit::objectiveTable()) {
    py::dict d = scoreRowOf(tamru::fit::objectiveScore(row.objective));
    d["minimised"] = row.minimised;
    d["other_spelling"] = row.otherSpelling == nullptr
                              ? py::object(py::none())
                              : py::object(py::str(row.otherSpelling));
    rows.append(d);
  }
  return rows;
}

// The report as plain values: (key, value or None, reason) for every score
// in the order of the score table.
py::dict reportOf(const tamru::fit::ScoreReport& report) {
  py::list scores;
  for (const tamru::fit::ReportRow& row : tamru::fit::reportRows(report)) {
    scores.append(py::make_tuple(row.row->key,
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

py::dict waterBalance(const Series& P, const Series& E0, const Series& observed,
                      const tamru::Parameters& parameters, std::size_t first,
                      std::size_t last, const CatchmentValue& catchmentValue) {
  const std::size_t n = lengthOf(P);
  tamru::fit::ScoreRequest request;
  request.record = {valuesOf(P, n, "precipitation"),
                    valuesOf(E0, n, "evaporation"),
                    valuesOf(observed, n, "observed"), n};
  request.catchment = catchmentOf(catchmentValue);
  request.parameters = parameters;
  request.period = {first, last};
  tamru::fit::WaterBalance b;
  {
    py::gil_scoped_release release;
    b = tamru::fit::scoreParameters(request).balance;
  }
  return py::dict("steps"_a = b.steps, "observed_steps"_a = b.observedSteps,
                  "missing_observations"_a = b.missingObservations(),
                  "precipitation"_a = b.precipitation,
                  "potential_evaporation"_a = b.potentialEvaporation,
                  "simulated_discharge"_a = b.simulatedDischarge,
                  "storage_change"_a = b.storageChange,
                  "observed_discharge"_a = b.observedDischarge,
                  "simulated_on_observed"_a = b.simulatedOnObserved,
                  "precipitation_on_observed"_a = b.precipitationOnObserved,
                  "simulated_runoff_ratio"_a = b.simulatedRunoffRatio(),
                  "observed_runoff_ratio"_a = b.observedRunoffRatio(),
                  "simulated_runoff_ratio_on_observed"_a =
                      b.simulatedRunoffRatioOnObserved(),
                  "area"_a = request.catchment.area);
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
  m.def("score_table", &scoreTable,
        "Every score in report order: key, label, long_name, unit, "
        "higher_is_better (None: closest to ideal is best), ideal, headline, "
        "note.");
  m.def("objective_table", &objectiveTable,
        "Every objective: its score's row, what is minimised and the other "
        "spelling read too.");
  m.def(
      "objective_key",
      [](const std::string& name) {
        if (const auto objective = tamru::fit::parseObjective(name)) {
          return std::string(tamru::fit::objectiveName(*objective));
        }
        throw std::invalid_argument("unknown objective \"" + name +
                                    "\": " + tamru::fit::objectiveChoices());
      },
      "name"_a,
      "The key of an objective from any spelling read (\"kge-prime\" gives "
      "\"kge_prime\"); ValueError naming the choices otherwise.");
  m.def("water_balance", &waterBalance, "precipitation"_a, "evaporation"_a,
        "observed"_a, "parameters"_a, "first"_a, "last"_a,
        "catchment"_a = py::none(),
        "Totals in mm over the catchment of the steps first..last (0-based, "
        "included), the model run from the first step.");
}

}  // namespace tamru_python
