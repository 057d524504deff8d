#pragma once
// Periods and warm-ups as people write them: step numbers counted from 1,
// or ISO 8601 dates and durations on a dated series.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/time_point.h"
#include "core/scores/periods.h"

namespace tamru {
namespace fit {

// A period's first and last step, counted from 1, either left open.
struct StepRange {
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
};

// "FIRST:LAST" in steps, or an ISO 8601 interval "2021-01-01/2021-12-31"
// on a series of `steps` hours that begins at start. A date covers its
// whole day, a time ("2021-06-01T06:00") the step at it (a time between
// steps: none beyond it); the period is every step whose time lies in the
// interval. A step number, a date or a time alone is the period of it alone
// ("7" is 7:7, "2021-06-01" its day). Either side may be left out unless
// bothNeeded; an empty text is an open range. A time is written as the
// series' times are (zoning): with an offset on times with offsets (a time
// without one then being UTC on times that are all UTC), without one on
// times without. Throws PeriodError; a text that is no such form is named
// by `name` ("the period").
StepRange readStepRange(const std::string& text, std::size_t steps,
                        std::optional<TimePoint> start, bool bothNeeded,
                        const std::string& name,
                        TimeZoning zoning = TimeZoning::local);

// Throws PeriodError, as the readers below would, when a text is no
// warm-up, period or validation period (empty: none) whatever the series:
// what a door checks of its options before any series is read.
void checkPeriodTexts(const std::string& warmup, const std::string& period,
                      const std::string& validation);

// An ISO 8601 duration "PnYnMnWnDTnH" (each part optional, in that order,
// at least one): its calendar years and months (a text of years alone
// keeps them as years; with months, all are months), and its weeks, days
// and hours as hours. Nothing for any other text.
struct IsoDuration {
  std::int64_t years = 0;
  std::int64_t months = 0;
  std::int64_t hours = 0;
};
std::optional<IsoDuration> readIsoDuration(const std::string& text);

// A warm-up of a number of steps, or an ISO 8601 duration of years, weeks,
// days and hours ("P1Y", "P365D", "P2W", "PT12H", "P1DT6H"). A year is 365
// days (8760 hours), the default warm-up's year: a warm-up is a length,
// not a calendar span, and means the same with or without dates. Months
// have no fixed length and are refused. Empty: none given. Throws
// PeriodError naming the text by `name`.
std::optional<std::size_t> readWarmup(const std::string& text,
                                      const std::string& name);

// How a period and a warm-up are written, and the default warm-up, for the
// help of every door that takes them.
extern const char* const periodForms;
extern const char* const warmupForms;
extern const char* const defaultWarmupText;
extern const char* const validationForms;

// The 0-based period a warm-up text and a range text choose (see
// choosePeriod for the rules). Every door reads them here and names them
// alike in messages: "the warm-up", "the period".
Period periodFromText(const std::string& warmup, const std::string& range,
                      std::size_t steps, std::optional<TimePoint> start,
                      TimeZoning zoning = TimeZoning::local);

// The validation period a text chooses, in the forms of a period; none for
// an empty text. Both ends are needed: a period scored apart from the
// calibration is one the user chose whole, never the rest of a series.
std::optional<Period> validationFromText(
    const std::string& text, std::size_t steps,
    std::optional<TimePoint> start, TimeZoning zoning = TimeZoning::local);

// A calibration period and, for a split-sample test, a validation period.
struct CalibrationPeriods {
  Period calibration;
  std::optional<Period> validation;
};

// The texts of a split-sample test (every period written as
// periodFromText and validationFromText take it). Without a calibration
// period, the steps after the warm-up are halved and the first half
// calibrates; without a validation period, every step after the
// calibration period validates.
CalibrationPeriods splitSampleFromText(
    const std::string& warmup, const std::string& calibration,
    const std::string& validation, std::size_t steps,
    std::optional<TimePoint> start, TimeZoning zoning = TimeZoning::local);

// A period cut into windows (see windowForms): consecutive runs of steps
// from its first step, each of the length the text gives, the last cut at
// the period's end; on a dated forcing each window starts at the first
// step at or after its time (calendar years and months counted on the
// forcing's clock). Empty text: the period as one window. Throws
// PeriodError for another text, or calendar windows on undated forcing.
extern const char* const windowForms;
std::vector<Period> windowsFromText(const std::string& text, Period period,
                                    std::optional<TimePoint> start);

// A window as tables show it: "2021-01-01T00:00/2021-01-31T23:00" on a
// dated forcing (its first and last step's times), "1:744" otherwise.
std::string windowText(const Period& window, std::optional<TimePoint> start);

// A period's times, "2022-01-01T00:00 to 2022-12-31T23:00"; empty without
// a start.
std::string describeTimes(const Period& period,
                          std::optional<TimePoint> start);

}  // namespace fit
}  // namespace tamru
