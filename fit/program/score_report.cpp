#include "fit/program/score_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/number_format.h"
#include "fit/program/forcing_options.h"

namespace tamru {
namespace fit {

namespace {

// The widest label of the table, so that every report lines up alike.
int labelWidth() {
  std::size_t width = 0;
  for (const ScoreRow& row : scoreTable()) {
    width = std::max(width, std::strlen(row.label));
  }
  return static_cast<int>(width);
}

// " m3/s", " %", or nothing for a ratio; then the note in parentheses.
std::string unitAndNote(const ScoreRow& row) {
  std::string text =
      std::strcmp(row.unit, "1") == 0 ? "" : std::string(" ") + row.unit;
  if (*row.note != '\0') text += std::string("  (") + row.note + ")";
  return text;
}

// A runoff ratio, or why there is none.
std::string ratio(double value) {
  if (!std::isfinite(value)) return "undefined (no precipitation)";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::string describePeriod(const char* name, Period period,
                           const ScoreReport& report) {
  return std::string(name) + ": steps " + std::to_string(period.first + 1) +
         " to " + std::to_string(period.last + 1) + " (" +
         std::to_string(report.periodSteps) + " steps after a warm-up of " +
         std::to_string(period.first) + "), " +
         std::to_string(report.presentObservations) + " with an observation";
}

void printPeriodScores(std::FILE* out, const char* name,
                       const PeriodScores& scores, const Forcing& forcing,
                       ReportScope scope) {
  std::fprintf(out, "%s%s\n",
               describePeriod(name, scores.period, scores.report).c_str(),
               periodTimesNote(scores.period, forcing).c_str());
  printScoreReport(out, scores.report, scope);
}

void printScoreReport(std::FILE* out, const ScoreReport& report,
                      ReportScope scope) {
  if (!report.simulationFinite) {
    std::fprintf(out,
                 "  the simulation is not finite (NaN or infinite) in the "
                 "period: every score is undefined\n");
    return;
  }
  const int width = labelWidth();
  const std::vector<ReportRow> rows = reportRows(report, scope);
  for (const ReportRow& row : rows) {
    if (row.score->defined) {
      std::fprintf(out, "  %-*s %12.6f%s\n", width, row.row->label,
                   row.score->value, unitAndNote(*row.row).c_str());
    } else {
      std::fprintf(out, "  %-*s    undefined: %s\n", width, row.row->label,
                   row.score->reason);
    }
  }
  if (rows.size() < scoreCount) {
    std::fprintf(out, "  (and %zu more scores with --all)\n",
                 scoreCount - rows.size());
  }
}

void printWaterBalance(std::FILE* out, const WaterBalance& balance,
                       double area) {
  std::fprintf(out, "water balance, mm over the catchment's %s km2:\n",
               shortestText(area).c_str());
  std::fprintf(out, "  %-28s %12.3f\n", "precipitation", balance.precipitation);
  std::fprintf(out, "  %-28s %12.3f\n", "potential evaporation",
               balance.potentialEvaporation);
  std::fprintf(out, "  %-28s %12.3f  runoff ratio %s\n", "simulated discharge",
               balance.simulatedDischarge,
               ratio(balance.simulatedRunoffRatio()).c_str());
  std::fprintf(out,
               "  %-28s %12.3f  (tension and free water, end minus start)\n",
               "change in storage", balance.storageChange);
  std::fprintf(
      out,
      "  %zu of the %zu steps have an observation (%zu missing); on them:\n",
      balance.observedSteps, balance.steps, balance.missingObservations());
  std::fprintf(out, "  %-28s %12.3f  runoff ratio %s\n", "observed discharge",
               balance.observedDischarge,
               ratio(balance.observedRunoffRatio()).c_str());
  std::fprintf(out, "  %-28s %12.3f  runoff ratio %s\n", "simulated discharge",
               balance.simulatedOnObserved,
               ratio(balance.simulatedRunoffRatioOnObserved()).c_str());
}

void printParametersAtBounds(std::FILE* out,
                             const std::vector<ParameterAtBound>& list) {
  if (list.empty()) return;
  std::fprintf(out,
               "at a bound (within %g %% of the range; the best may lie "
               "beyond it):\n",
               100 * boundMargin);
  for (const ParameterAtBound& p : list) {
    std::fprintf(out, "  %-24s %-24s %s bound %s\n", p.name,
                 shortestText(p.value).c_str(), describe(p.side),
                 shortestText(p.bound).c_str());
  }
}

void printScoreCsvHeader(std::FILE* out) {
  std::fprintf(out, "period,score,value,undefined because\n");
}

void printScoreCsv(std::FILE* out, const char* period,
                   const ScoreReport& report) {
  for (const ReportRow& row : reportRows(report)) {
    // Reasons may hold commas: quoted.
    std::fprintf(
        out, "%s,%s,%s,%s%s%s\n", period, row.row->label,
        row.score->defined ? shortestText(row.score->value).c_str() : "",
        row.score->defined ? "" : "\"",
        row.score->defined ? "" : row.score->reason,
        row.score->defined ? "" : "\"");
  }
}

}  // namespace fit
}  // namespace tamru
