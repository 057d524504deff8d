#pragma once
// The checks every door makes of a request before any work starts, so that
// a request that cannot give a sound answer is refused at once with why,
// rather than after the budget is spent or with a number that misleads.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/searches/bounds.h"
#include "formats/time_point.h"
#include "core/searches/calibration.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

// A request that cannot be served; the message says why.
class RequestError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Far beyond any machine this runs on: more threads only share the cores,
// each with a stack of its own.
constexpr std::uint64_t maxThreads = 1024;
// About a month of runs of a year of hours on one core.
constexpr std::uint64_t maxBudget = 1000000000;

// A count a person chooses and the most it may be: beyond it, a slip of the
// keyboard rather than a wish.
struct CountLimit {
  const char* key;   // as doors name it: "threads", "budget", ...
  const char* what;  // as messages name it: "the number of threads"
  std::uint64_t most;
};

// The limit of the count named key: threads, budget, workers (processes
// of a local cluster, as threads), samples and batch size (model runs, as
// the budget), seeds (each a whole search), chains (of a sampling).
// std::invalid_argument for
// another key.
const CountLimit& countLimit(const std::string& key);

// count from 1 to the limit's most.
void checkCount(const CountLimit& limit, std::uint64_t count);
// The refusal of a count outside the limit, as given (it may be negative
// or beyond any integer type where a door reads it).
[[noreturn]] void refuseCount(const CountLimit& limit,
                              const std::string& given);

// The count written as decimal digits, a '-' before a negative one (as a
// door reads it, and as Python writes an int): refused as refuseCount says
// when negative or beyond 2^64 - 1; its limit is checkCount's.
// std::invalid_argument when the text is no whole number.
std::uint64_t countFromText(const CountLimit& limit, const std::string& text);

// A seed of a search or a sample, written so: RequestError naming it as
// what when it is negative or beyond 2^64 - 1, the widest seed of the
// random sources.
std::uint64_t seedFromText(const std::string& what, const std::string& text);

// threads from 1 to maxThreads.
void checkThreadCount(std::uint64_t threads);
// budget from 1 to maxBudget.
void checkBudget(std::uint64_t budget);

// Precipitation and evaporation are depths: finite and 0 or more at every
// step. Names the first step that is not, with its time when start (the
// time of the first step) dates the steps.
void checkForcing(const Record& record,
                  std::optional<TimePoint> start = std::nullopt);

// The lowest air temperature there is, in °C: absolute zero.
constexpr double absoluteZeroCelsius = -273.15;

// The air temperature T[0] to T[count - 1] (°C) of each of `steps` steps,
// for what needs it (`user`, e.g. "the snow routine"), read where it lies:
// refused when the forcing has none (count 0), when T's steps differ from
// the forcing's, and at the first step whose temperature is missing (NaN),
// infinite or below absolute zero, named with its time when start (the
// time of the first step) dates the steps. The readers keep a missing
// temperature as NaN for this check.
void checkAirTemperatures(const double* T, std::size_t count,
                          std::size_t steps, const std::string& user,
                          std::optional<TimePoint> start = std::nullopt);

// A run with snow reads the air temperature of every step:
// checkAirTemperatures for the snow routine.
void checkAirTemperature(const Record& record,
                         std::optional<TimePoint> start = std::nullopt);

// The snow routine's parameters within their domains, which names the set;
// a seasonal swing of the degree-day factor needs the dates of the steps
// (record.air.season).
void checkSnowParameters(const SnowParameters& parameters,
                         const std::string& which, const Record& record);

// With snow (the record has air temperatures), checkAirTemperature and
// checkSnowParameters; nothing without.
void checkSnowRun(const Record& record, const SnowParameters& parameters,
                  const std::string& which,
                  std::optional<TimePoint> start = std::nullopt);

// Bounds that change a parameter of the snow routine for a job that runs
// without it (`job`, "calibration") would go unread: refused, naming it.
void checkNoSnowBounds(const Bounds& bounds, const char* job);

// The bounds of a job over a box (`job`, "calibration"): without snow (the
// record has no air temperatures) checkNoSnowBounds; with it, the air
// temperatures finite (checkAirTemperature) and a seasonal swing within
// the bounds only with dates.
void checkSnowBounds(const Bounds& bounds, const Record& record,
                     std::optional<TimePoint> start, const char* job);

// A seasonal swing of the degree-day factor other than 0 needs the dates of
// the steps (record.air.season); which names where it is given.
void checkSeasonalSwing(double amplitude, const std::string& which,
                        const Record& record);

// A period of steps that lies in a series of `steps` steps, first not after
// last; name says which period ("the calibration period").
void checkPeriod(Period period, std::size_t steps, const char* name);

// The data of a job over a box of parameters scored on a calibration
// period, with an optional validation period (`job`, "calibration"): the
// forcing, the catchment, the bounds with checkSnowBounds, and both periods
// within the record.
void checkBoxJobData(const Record& record, std::optional<TimePoint> start,
                     const Catchment& catchment, const Bounds& bounds,
                     Period calibration,
                     const std::optional<Period>& validation, const char* job);

// A catchment the model can route: an area above 0 and a unit hydrograph of
// at least one ordinate, every value finite and none negative (a negative
// ordinate would take water out of the stream).
void checkCatchment(const Catchment& catchment);

// Every parameter within its domain (see the parameter table), where the
// model's formulas hold; which names the set ("the parameters").
void checkParameters(const Parameters& parameters, const std::string& which);

// Every range a box (lower not above upper) within its parameter's domain.
// Throws BoundsError for a bound outside the domain.
void checkBounds(const Bounds& bounds);

// Something to search, observations to compare with, and an objective that
// some parameter set can define: one whose observations alone leave it
// undefined (constant, a single step) is refused with the score's reason.
void checkCalibrationProblem(const CalibrationProblem& problem);

}  // namespace fit
}  // namespace tamru
