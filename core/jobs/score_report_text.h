#pragma once
// The score report as people read it, one text whatever the door: a
// heading naming the period, a line a score (its value, or why it has
// none) and the period's water balance. Every line ends with a newline.

#include <optional>
#include <string>

#include "formats/time_point.h"
#include "core/scores/period.h"
#include "core/scores/scores.h"
#include "core/jobs/water_balance.h"

namespace tamru {
namespace fit {

// "<name>: steps 505 to 1008 (504 steps after a warm-up of 504), 504 with
// an observation", then "; 2021-06-22T00:00 to 2021-07-12T23:00" when
// start dates the steps. The period is 0-based and shown from step 1.
std::string periodHeading(const std::string& name, Period period,
                          const ScoreReport& report,
                          std::optional<TimePoint> start);

// A line a score of the scope. A headline report closes with
// "(and 16 more scores with <askForAll>)": each door names its own way of
// asking for every score.
std::string scoreLines(const ScoreReport& report, ReportScope scope,
                       const std::string& askForAll);

// The heading, then the score lines.
std::string periodReport(const std::string& name, Period period,
                         const ScoreReport& report,
                         std::optional<TimePoint> start, ReportScope scope,
                         const std::string& askForAll);

// The line closing the report of a validation period that shares steps
// with the calibration period, whose scores then test nothing independent
// of the calibration; empty when the periods are apart.
std::string validationOverlapLine(Period calibration, Period validation);

// Totals in mm over the catchment of the given area (km²), their runoff
// ratios, and the same over the steps that have an observation.
std::string waterBalanceText(const WaterBalance& balance, double area);

}  // namespace fit
}  // namespace tamru
