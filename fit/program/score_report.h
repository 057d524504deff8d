#pragma once
// The score report as people read it, and as scripts read it (CSV with
// every number in its shortest exact spelling); the water balance and the
// parameters left at a bound beside it.

#include <cstdio>
#include <string>
#include <vector>

#include "app/forcing_file.h"
#include "fit/parameters_at_bounds.h"
#include "fit/score_job.h"
#include "fit/scores.h"
#include "fit/water_balance.h"

namespace tamru {
namespace fit {

// A heading line naming the period: 0-based period, shown from step 1.
std::string describePeriod(const char* name, Period period,
                           const ScoreReport& report);

// The heading line of a period, its times beside its steps when the
// forcing is dated, and its scores.
void printPeriodScores(std::FILE* out, const char* name,
                       const PeriodScores& scores, const Forcing& forcing,
                       ReportScope scope);

// One line a score: the headline scores, or all of them.
void printScoreReport(std::FILE* out, const ScoreReport& report,
                      ReportScope scope = ReportScope::headline);

// Totals in mm over the catchment of the given area (km²).
void printWaterBalance(std::FILE* out, const WaterBalance& balance,
                       double area);

// Nothing when the list is empty.
void printParametersAtBounds(std::FILE* out,
                             const std::vector<ParameterAtBound>& list);

// "score,value,undefined because" then one line a score; title names the
// period in a first column when not empty.
void printScoreCsvHeader(std::FILE* out);
void printScoreCsv(std::FILE* out, const char* period,
                   const ScoreReport& report);

}  // namespace fit
}  // namespace tamru
