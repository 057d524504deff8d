#include "core/jobs/request_checks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/tables/text_fields.h"
#include "formats/forcing_file.h"
#include "formats/hourly_time.h"

namespace tamru {
namespace fit {

namespace {

const CountLimit countLimits[] = {
    {"threads", "the number of threads", maxThreads},
    {"workers", "the number of workers", maxThreads},
    {"budget", "the budget", maxBudget},
    {"samples", "the number of samples", maxBudget},
    {"batch size", "the batch size", maxBudget},
    // Each seed is a whole search of every catchment.
    {"seeds", "the number of seeds", 10000},
    // Each chain is a run a generation.
    {"chains", "the number of chains", 10000},
};

// "step 17 (2021-06-01T16:00)": a step with its time; context is the
// time of the first step.
std::string datedStep(std::size_t step, const void* context) {
  const TimePoint start = *static_cast<const TimePoint*>(context);
  return "step " + std::to_string(step) + " (" +
         formatTime(timeOfStep(start, step)) + ")";
}

void checkDepths(const char* what, const double* values, std::size_t steps,
                 const std::optional<TimePoint>& start) {
  if (const auto problem =
          depthsProblem(what, values, steps, start ? datedStep : nullptr,
                        start ? &*start : nullptr)) {
    throw RequestError(*problem);
  }
}

std::string stepName(std::size_t step, const std::optional<TimePoint>& start) {
  return start ? datedStep(step, &*start) : "step " + std::to_string(step);
}

// A simulation every score can take (finite, positive, not constant): what
// still leaves the objective undefined comes from the observations alone.
std::vector<double> rampOver(Period period) {
  std::vector<double> ramp(period.last + 1, 1.0);
  for (std::size_t k = period.first; k <= period.last; ++k) {
    ramp[k] = 1.0 + static_cast<double>(k - period.first);
  }
  return ramp;
}

// The value of a whole number written as text; none when it is negative
// (below 0) or beyond 2^64 - 1.
std::optional<std::uint64_t> unsignedOf(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const char* first = text.data() + (negative ? 1 : 0);
  const char* last = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || end != last) {
    throw std::invalid_argument("\"" + text + "\" is no whole number");
  }
  if (error == std::errc::result_out_of_range || (negative && value != 0)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

const CountLimit& countLimit(const std::string& key) {
  for (const CountLimit& limit : countLimits) {
    if (key == limit.key) {
      return limit;
    }
  }
  throw std::invalid_argument("no count is called \"" + key + "\"");
}

void refuseCount(const CountLimit& limit, const std::string& given) {
  throw RequestError(std::string(limit.what) + " must be from 1 to " +
                     std::to_string(limit.most) + ", not " + given);
}

void checkCount(const CountLimit& limit, std::uint64_t count) {
  if (count == 0 || count > limit.most) {
    refuseCount(limit, std::to_string(count));
  }
}

std::uint64_t countFromText(const CountLimit& limit, const std::string& text) {
  const auto count = unsignedOf(text);
  if (!count) {
    refuseCount(limit, text);
  }
  return *count;
}

std::uint64_t seedFromText(const std::string& what, const std::string& text) {
  const auto seed = unsignedOf(text);
  if (!seed) {
    const std::string bound =
        text[0] == '-'
            ? "least 0"
            : "most " +
                  std::to_string(std::numeric_limits<std::uint64_t>::max());
    throw RequestError(what + " must be at " + bound + ", not " + text);
  }
  return *seed;
}

void checkThreadCount(std::uint64_t threads) {
  checkCount(countLimit("threads"), threads);
}

void checkBudget(std::uint64_t budget) {
  checkCount(countLimit("budget"), budget);
}

void checkForcing(const Record& record, std::optional<TimePoint> start) {
  checkDepths("precipitation", record.P, record.steps, start);
  checkDepths("evaporation", record.E0, record.steps, start);
}

void checkAirTemperatures(const double* T, std::size_t count,
                          std::size_t steps, const std::string& user,
                          std::optional<TimePoint> start) {
  const std::string need = user + " needs the air temperature T of every step";
  if (count == 0) {
    throw RequestError(need + "; the forcing has no T");
  }
  if (count != steps) {
    throw RequestError(need + "; T has " + std::to_string(count) +
                       " steps, the forcing " + std::to_string(steps));
  }
  for (std::size_t k = 0; k < steps; ++k) {
    if (std::isnan(T[k])) {
      throw RequestError(need + "; " + stepName(k + 1, start) + " has none");
    }
    if (std::isinf(T[k]) || T[k] < absoluteZeroCelsius) {
      throw RequestError(need + "; that of " + stepName(k + 1, start) +
                         " is " + shortestText(T[k]) +
                         ": it must be a finite temperature in °C, not below "
                         "absolute zero (" +
                         shortestText(absoluteZeroCelsius) + ")");
    }
  }
}

void checkAirTemperature(const Record& record, std::optional<TimePoint> start) {
  checkAirTemperatures(record.air.T, record.air.T ? record.steps : 0,
                       record.steps, "the snow routine", start);
}

void checkNoSnowBounds(const Bounds& bounds, const char* job) {
  if (const auto name = changedSnowBounds(bounds)) {
    throw RequestError("the bounds give " + *name +
                       ", a parameter of the snow routine, to a " + job +
                       " without snow");
  }
}

void checkSnowBounds(const Bounds& bounds, const Record& record,
                     std::optional<TimePoint> start, const char* job) {
  if (!record.snow()) {
    checkNoSnowBounds(bounds, job);
    return;
  }
  checkAirTemperature(record, start);
  const Range& swing = bounds[parameterCount + snow::degreeDayAmplitude];
  checkSeasonalSwing(swing.lower != 0 ? swing.lower : swing.upper,
                     "the bounds", record);
}

void checkSnowParameters(const SnowParameters& parameters,
                         const std::string& which, const Record& record) {
  if (const auto problem = snowParameterOutsideDomain(parameters, which)) {
    throw RequestError(*problem);
  }
  checkSeasonalSwing(parameters[snow::degreeDayAmplitude], which, record);
}

void checkSeasonalSwing(double amplitude, const std::string& which,
                        const Record& record) {
  if (amplitude != 0 && !record.air.season) {
    throw RequestError(
        which + ": " + parameterTable()[parameterCount +
                                        snow::degreeDayAmplitude].fileName +
        " " + shortestText(amplitude) +
        " swings the degree-day factor over the year, which needs the "
        "dates of the steps: give the forcing its times or a start time");
  }
}

void checkSnowRun(const Record& record, const SnowParameters& parameters,
                  const std::string& which, std::optional<TimePoint> start) {
  if (!record.snow()) return;
  checkAirTemperature(record, start);
  checkSnowParameters(parameters, which, record);
}

void checkPeriod(Period period, std::size_t steps, const char* name) {
  if (period.first > period.last || period.last >= steps) {
    throw RequestError(std::string(name) + ", steps " +
                       std::to_string(period.first + 1) + " to " +
                       std::to_string(period.last + 1) +
                       ", does not lie in the series of " +
                       std::to_string(steps) + " steps");
  }
}

void checkBoxJobData(const Record& record, std::optional<TimePoint> start,
                     const Catchment& catchment, const Bounds& bounds,
                     Period calibration,
                     const std::optional<Period>& validation, const char* job) {
  checkForcing(record, start);
  checkCatchment(catchment);
  checkBounds(bounds);
  checkPeriod(calibration, record.steps, "the calibration period");
  if (validation) {
    checkPeriod(*validation, record.steps, "the validation period");
  }
  checkSnowBounds(bounds, record, start, job);
}

void checkCatchment(const Catchment& catchment) {
  if (!(catchment.area > 0) || std::isinf(catchment.area)) {
    throw RequestError("the catchment's area is " +
                       shortestText(catchment.area) +
                       " km²: it must be finite and above 0");
  }
  if (catchment.unitHydrograph.empty()) {
    throw RequestError("the catchment's unit hydrograph has no ordinate");
  }
  for (std::size_t k = 0; k < catchment.unitHydrograph.size(); ++k) {
    const double ordinate = catchment.unitHydrograph[k];
    if (!(ordinate >= 0) || std::isinf(ordinate)) {
      throw RequestError("ordinate " + std::to_string(k + 1) +
                         " of the catchment's unit hydrograph is " +
                         shortestText(ordinate) +
                         ": it must be finite, 0 or more");
    }
  }
}

void checkParameters(const Parameters& parameters, const std::string& which) {
  if (const auto problem = parameterOutsideDomain(parameters, which)) {
    throw RequestError(*problem);
  }
}

void checkBounds(const Bounds& bounds) {
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    if (!(bounds[k].lower <= bounds[k].upper)) {
      throw RequestError(std::string("the lower bound of ") +
                         parameterTable()[k].fileName +
                         " is above its upper bound");
    }
  }
  checkBoundsInDomain(bounds, "the bounds");
}

void checkCalibrationProblem(const CalibrationProblem& problem) {
  const Scorer& scorer = problem.scorer();
  if (scorer.presentObservations() == 0) {
    throw RequestError("the calibration period has no observed discharge");
  }
  if (problem.dimension() == 0) {
    throw RequestError("every parameter is fixed: nothing to search");
  }
  const ScoreReport report = scorer.scores(rampOver(scorer.period()).data());
  const ObjectiveRow& row = objectiveRow(problem.objective());
  const Score& score = report.score(row.statistic, row.flows);
  if (!score.defined) {
    throw RequestError(std::string("the objective ") +
                       objectiveName(problem.objective()) +
                       " is undefined for every parameter set over the "
                       "calibration period: " +
                       score.reason);
  }
}

}  // namespace fit
}  // namespace tamru
