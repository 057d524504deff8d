// Scores of a simulation against observations and their report, the tables
// of scores and objectives, and the water balance of a period.

#include "core/scores/scores.h"

#include <cstring>

#include "core/searches/calibration.h"
#include "core/tables/objectives.h"
#include "core/scores/periods.h"
#include "core/jobs/score_job.h"
#include "core/jobs/score_report_text.h"
#include "core/tables/score_table.h"
#include "core/jobs/water_balance.h"
#include "pytamru/bindings/conversions.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// How Python asks a report for every score: the headline report names it.
constexpr const char* askForEveryScore = "every=True";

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

py::dict scoreReport(const Series& observed, const Series& simulated,
                     std::size_t first, std::size_t last,
                     const std::optional<std::string>& start) {
  const std::size_t n = lengthOf(observed);
  const double* o = valuesOf(observed, n, "observed");
  const double* s = valuesOf(simulated, n, "simulated");
  tamru::fit::ScoreReport report;
  {
    py::gil_scoped_release release;
    report = tamru::fit::Scorer(o, n, {first, last}).scores(s);
  }
  return periodReportOf("period", report, {first, last},
                        startPointOf(start));
}

py::dict waterBalance(const Series& P, const Series& E0, const Series& observed,
                      const tamru::Parameters& parameters, std::size_t first,
                      std::size_t last, const CatchmentValue& catchmentValue,
                      const std::optional<std::string>& start,
                      const std::optional<std::vector<double>>& snow,
                      const std::optional<Series>& temperature) {
  tamru::fit::ScoreRequest request;
  request.record = recordOf(P, E0, &observed);
  const std::optional<SnowValues> snowValues =
      snowValuesOf(request.record, snow, temperature, start);
  if (snowValues) {
    request.snow = snowValues->parameters;
  }
  request.start = startPointOf(start);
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
                  "storage"_a = tamru::fit::storageContents(b),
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

py::dict periodReportOf(const char* name, const tamru::fit::ScoreReport& report,
                        tamru::fit::Period period,
                        std::optional<tamru::TimePoint> start) {
  py::list scores;
  for (const tamru::fit::ReportRow& row : tamru::fit::reportRows(report)) {
    scores.append(py::make_tuple(row.row->key,
                                 row.score->defined
                                     ? py::object(py::float_(row.score->value))
                                     : py::object(py::none()),
                                 row.score->reason));
  }
  const auto text = [&](tamru::fit::ReportScope scope) {
    return tamru::fit::periodReport(name, period, report, start, scope,
                                    askForEveryScore);
  };
  return py::dict("period_steps"_a = report.periodSteps,
                  "present_observations"_a = report.presentObservations,
                  "simulation_finite"_a = report.simulationFinite,
                  "epsilon"_a = report.epsilon, "scores"_a = scores,
                  "text"_a = text(tamru::fit::ReportScope::headline),
                  "every_text"_a = text(tamru::fit::ReportScope::all));
}

void registerScores(py::module_& m) {
  py::register_exception<tamru::fit::PeriodError>(m, "PeriodError",
                                                  PyExc_ValueError);
  m.def("score_report", &scoreReport, "observed"_a, "simulated"_a, "first"_a,
        "last"_a, "start"_a = py::none(),
        "Every score of the steps first..last (0-based, included), and the "
        "report's text, its steps dated when start (ISO 8601) is the time "
        "of the first.");
  m.def("score_table", &scoreTable,
        "Every score in report order: key, label, long_name, unit, "
        "higher_is_better (None: closest to ideal is best), ideal, headline, "
        "note.");
  m.def("objective_table", &objectiveTable,
        "Every objective: its score's row, what is minimised and the other "
        "spelling read too.");
  m.attr("default_objective") =
      tamru::fit::objectiveName(tamru::fit::defaultObjective);
  m.def(
      "objective_key",
      [](const std::string& name) {
        return std::string(
            tamru::fit::objectiveName(tamru::fit::objectiveNamed(name)));
      },
      "name"_a,
      "The key of an objective from any spelling read (\"kge-prime\" gives "
      "\"kge_prime\"); ValueError naming the choices otherwise.");
  m.def("water_balance", &waterBalance, "precipitation"_a, "evaporation"_a,
        "observed"_a, "parameters"_a, "first"_a, "last"_a,
        "catchment"_a = py::none(), "start"_a = py::none(),
        "snow"_a = py::none(), "temperature"_a = py::none(),
        "Totals in mm over the catchment of the steps first..last (0-based, "
        "included), the model run from the first step (at start), with snow "
        "(its 7 parameters) through the snow routine on the air "
        "temperature.");
}

}  // namespace tamru_python
