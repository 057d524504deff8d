#include "fit/program/score_report.h"

#include <charconv>
#include <vector>

namespace tamru {
namespace fit {

namespace {

std::string exact(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

const char* unitOf(const std::string& name) {
  if (name == "PBIAS") return " %  (positive: the model overestimates)";
  if (name == "RMSE") return " m3/s";
  return "";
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

void printScoreReport(std::FILE* out, const ScoreReport& report) {
  if (!report.simulationFinite) {
    std::fprintf(out,
                 "  the simulation is not finite (NaN or infinite) in the "
                 "period: every score is undefined\n");
    return;
  }
  for (const NamedScore& row : reportRows(report)) {
    if (row.score->defined) {
      std::fprintf(out, "  %-12s %12.6f%s\n", row.name.c_str(),
                   row.score->value, unitOf(row.name));
    } else {
      std::fprintf(out, "  %-12s    undefined: %s\n", row.name.c_str(),
                   row.score->reason);
    }
  }
}

void printScoreCsvHeader(std::FILE* out) {
  std::fprintf(out, "period,score,value,undefined because\n");
}

void printScoreCsv(std::FILE* out, const char* period,
                   const ScoreReport& report) {
  for (const NamedScore& row : reportRows(report)) {
    // Reasons may hold commas: quoted.
    std::fprintf(out, "%s,%s,%s,%s%s%s\n", period, row.name.c_str(),
                 row.score->defined ? exact(row.score->value).c_str() : "",
                 row.score->defined ? "" : "\"",
                 row.score->defined ? "" : row.score->reason,
                 row.score->defined ? "" : "\"");
  }
}

}  // namespace fit
}  // namespace tamru
