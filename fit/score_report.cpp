#include "fit/score_report.h"

#include "formats/number_format.h"
#include "fit/commands.h"
#include "core/jobs/score_report_text.h"

namespace tamru {
namespace fit {

void printPeriodScores(std::FILE* out, const char* name,
                       const PeriodScores& scores, const Forcing& forcing,
                       ReportScope scope) {
  std::fputs(periodReport(name, scores.period, scores.report, forcing.start,
                          scope, allScoresFlag)
                 .c_str(),
             out);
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
