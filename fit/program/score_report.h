#pragma once
// The score report as people read it, and as scripts read it (CSV with
// every number in its shortest exact spelling).

#include <cstdio>
#include <string>

#include "fit/scores.h"

namespace tamru {
namespace fit {

// A heading line naming the period: 0-based period, shown from step 1.
std::string describePeriod(const char* name, Period period,
                           const ScoreReport& report);

void printScoreReport(std::FILE* out, const ScoreReport& report);

// "score,value,undefined because" then one line a score; title names the
// period in a first column when not empty.
void printScoreCsvHeader(std::FILE* out);
void printScoreCsv(std::FILE* out, const char* period,
                   const ScoreReport& report);

}  // namespace fit
}  // namespace tamru
