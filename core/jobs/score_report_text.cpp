#include "core/jobs/score_report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/number_format.h"
#include "core/scores/time_periods.h"

namespace tamru {
namespace fit {

namespace {

// printf into a string: the report keeps printf's widths and precisions.
std::string formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  return text;
}

// The widest label of the table, so that every report lines up alike.
int labelWidth() {
  std::size_t width = 0;
  for (const ScoreRow& row : scoreTable()) {
    width = std::max(width, std::strlen(row.label));
  }
  return static_cast<int>(width);
}

// " m3 s-1", " %", or nothing for a ratio; then the note in parentheses.
std::string unitAndNote(const ScoreRow& row) {
  std::string text =
      std::strcmp(row.unit, "1") == 0 ? "" : std::string(" ") + row.unit;
  if (*row.note != '\0') text += std::string("  (") + row.note + ")";
  return text;
}

std::string scoreLine(const ReportRow& row, int width) {
  if (row.score->defined) {
    return formatted("  %-*s %12.6f%s\n", width, row.row->label,
                     row.score->value, unitAndNote(*row.row).c_str());
  }
  return formatted("  %-*s    undefined: %s\n", width, row.row->label,
                   row.score->reason);
}

// A runoff ratio, or why there is none.
std::string ratio(double value) {
  if (!std::isfinite(value)) return "undefined (no precipitation)";
  return formatted("%.3f", value);
}

// "  <what>  <total>" in mm, and what follows on the line.
std::string totalLine(const char* what, double total,
                      const std::string& after = "") {
  return formatted("  %-28s %12.3f", what, total) + after + "\n";
}

}  // namespace

std::string periodHeading(const std::string& name, Period period,
                          const ScoreReport& report,
                          std::optional<TimePoint> start) {
  const std::string times = describeTimes(period, start);
  return name + ": steps " + std::to_string(period.first + 1) + " to " +
         std::to_string(period.last + 1) + " (" +
         std::to_string(report.periodSteps) + " steps after a warm-up of " +
         std::to_string(period.first) + "), " +
         std::to_string(report.presentObservations) + " with an observation" +
         (times.empty() ? "" : "; " + times) + "\n";
}

std::string scoreLines(const ScoreReport& report, ReportScope scope,
                       const std::string& askForAll) {
  if (!report.simulationFinite) {
    return "  the simulation is not finite (NaN or infinite) in the period: "
           "every score is undefined\n";
  }
  const int width = labelWidth();
  const std::vector<ReportRow> rows = reportRows(report, scope);
  std::string text;
  for (const ReportRow& row : rows) {
    text += scoreLine(row, width);
  }
  if (rows.size() < scoreCount) {
    text += "  (and " + std::to_string(scoreCount - rows.size()) +
            " more scores with " + askForAll + ")\n";
  }
  return text;
}

std::string periodReport(const std::string& name, Period period,
                         const ScoreReport& report,
                         std::optional<TimePoint> start, ReportScope scope,
                         const std::string& askForAll) {
  return periodHeading(name, period, report, start) +
         scoreLines(report, scope, askForAll);
}

std::string validationOverlapLine(Period calibration, Period validation) {
  const std::size_t first = std::max(calibration.first, validation.first);
  const std::size_t last = std::min(calibration.last, validation.last);
  if (first > last) {
    return {};
  }
  return "note: the validation period shares steps " +
         std::to_string(first + 1) + " to " + std::to_string(last + 1) +
         " with the calibration period: its scores are no independent "
         "test\n";
}

std::string waterBalanceText(const WaterBalance& balance, double area) {
  const std::string runoffRatio = "  runoff ratio ";
  return "water balance, mm over the catchment's " + shortestText(area) +
         " km2:\n" + totalLine("precipitation", balance.precipitation) +
         totalLine("potential evaporation", balance.potentialEvaporation) +
         totalLine("simulated discharge", balance.simulatedDischarge,
                   runoffRatio + ratio(balance.simulatedRunoffRatio())) +
         totalLine("change in storage", balance.storageChange,
                   "  (" + storageContents(balance) + ", end minus start)") +
         formatted(
             "  %zu of the %zu steps have an observation (%zu "
             "missing); on them:\n",
             balance.observedSteps, balance.steps,
             balance.missingObservations()) +
         totalLine("observed discharge", balance.observedDischarge,
                   runoffRatio + ratio(balance.observedRunoffRatio())) +
         totalLine(
             "simulated discharge", balance.simulatedOnObserved,
             runoffRatio + ratio(balance.simulatedRunoffRatioOnObserved()));
}

}  // namespace fit
}  // namespace tamru
