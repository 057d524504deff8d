#pragma once
// The score report of tamru-fit: as people read it (the library's text,
// which names --all for every score), and as scripts read it (CSV with
// every number in its shortest exact spelling); the parameters left at a
// bound beside it.

#include <cstdio>
#include <string>
#include <vector>

#include "formats/forcing_file.h"
#include "core/jobs/parameters_at_bounds.h"
#include "core/jobs/score_job.h"
#include "core/scores/scores.h"

namespace tamru {
namespace fit {

// The heading line of a period, its times beside its steps when the
// forcing is dated, and its scores.
void printPeriodScores(std::FILE* out, const char* name,
                       const PeriodScores& scores, const Forcing& forcing,
                       ReportScope scope);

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
