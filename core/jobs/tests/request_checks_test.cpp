#include "core/jobs/request_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/jobs/tests/request_refusal.h"
#include "formats/hourly_time.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

struct CountCase : NamedCase {
  std::uint64_t threads;
  std::uint64_t budget;
  const char* message;
};

class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, AreRefusedOutsideTheirRange) {
  const CountCase& c = GetParam();
  EXPECT_EQ(refusal([&] {
              checkThreadCount(c.threads);
              checkBudget(c.budget);
            }),
            c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Counts,
    ::testing::Values(
        CountCase{{"Smallest"}, 1, 1, ""},
        CountCase{{"Largest"}, maxThreads, maxBudget, ""},
        CountCase{{"NoThread"},
                  0,
                  1,
                  "the number of threads must be from 1 to 1024, not 0"},
        CountCase{{"WrappedMinusOne"},
                  std::numeric_limits<std::uint64_t>::max(),
                  1,
                  "the number of threads must be from 1 to 1024, not "
                  "18446744073709551615"},
        CountCase{{"NoBudget"},
                  2,
                  0,
                  "the budget must be from 1 to 1000000000, not 0"},
        CountCase{{"BudgetBeyondTheLimit"},
                  2,
                  maxBudget + 1,
                  "the budget must be from 1 to 1000000000, not "
                  "1000000001"}),
    CaseName());

// Every door's counts, by the key it names them with.
TEST(CountLimits, AreOneTableForEveryDoor) {
  const struct {
    const char* key;
    std::uint64_t most;
    const char* message;
  } cases[] = {
      {"threads", maxThreads,
       "the number of threads must be from 1 to 1024, not 1025"},
      {"workers", maxThreads,
       "the number of workers must be from 1 to 1024, not 1025"},
      {"budget", maxBudget,
       "the budget must be from 1 to 1000000000, not 1000000001"},
      {"samples", maxBudget,
       "the number of samples must be from 1 to 1000000000, not 1000000001"},
      {"batch size", maxBudget,
       "the batch size must be from 1 to 1000000000, not 1000000001"},
      {"seeds", 10000, "the number of seeds must be from 1 to 10000, not 10001"},
  };
  for (const auto& c : cases) {
    const CountLimit& limit = countLimit(c.key);
    EXPECT_EQ(refusal([&] { checkCount(limit, c.most); }), "") << c.key;
    EXPECT_EQ(refusal([&] { checkCount(limit, c.most + 1); }), c.message);
  }
  EXPECT_EQ(refusal([] { refuseCount(countLimit("seeds"), "-3"); }),
            "the number of seeds must be from 1 to 10000, not -3");
  EXPECT_THROW(countLimit("cores"), std::invalid_argument);
}

struct ForcingCase : NamedCase {
  std::vector<double> P;
  std::vector<double> E0;
  const char* message;
  bool dated = false;  // the steps from 2021-06-01T00:00
};

class ForcingDepths : public ::testing::TestWithParam<ForcingCase> {};

TEST_P(ForcingDepths, DepthsAreFiniteAndNotNegative) {
  const ForcingCase& c = GetParam();
  const std::vector<double> observed(c.P.size(), 1.0);
  const Record record{c.P.data(), c.E0.data(), observed.data(), c.P.size()};
  const auto start =
      c.dated ? parseTime("2021-06-01T00:00") : std::nullopt;
  EXPECT_EQ(refusal([&] { checkForcing(record, start); }), c.message);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, ForcingDepths,
    ::testing::Values(
        ForcingCase{{"ZerosAndMinusZero"}, {0, -0.0}, {-0.0, 0}, ""},
        ForcingCase{{"NegativeRain"},
                    {1, 2, -0.1},
                    {0, 0, 0},
                    "the precipitation of step 3 is -0.1: it must be a "
                    "finite depth, 0 or more"},
        ForcingCase{{"NaNEvaporation"},
                    {1, 2},
                    {0, nan},
                    "the evaporation of step 2 is nan: it must be a finite "
                    "depth, 0 or more"},
        ForcingCase{{"InfiniteRain"},
                    {inf},
                    {0},
                    "the precipitation of step 1 is inf: it must be a finite "
                    "depth, 0 or more"},
        ForcingCase{{"NegativeRainDated"},
                    {1, -2},
                    {0, 0},
                    "the precipitation of step 2 (2021-06-01T01:00) is -2: it "
                    "must be a finite depth, 0 or more",
                    true},
        // Precipitation first, whatever the steps.
        ForcingCase{{"BothBad"},
                    {0, -1},
                    {-1, 0},
                    "the precipitation of step 2 is -1: it must be a finite "
                    "depth, 0 or more"}),
    CaseName());

struct TemperatureCase : NamedCase {
  std::vector<double> T;
  std::size_t steps;
  const char* message;
  bool dated = false;  // the steps from 2021-06-01T00:00
};

class AirTemperatures : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(AirTemperatures, AreEveryStepsFiniteTemperature) {
  const TemperatureCase& c = GetParam();
  const auto start = c.dated ? parseTime("2021-06-01T00:00") : std::nullopt;
  EXPECT_EQ(refusal([&] {
              checkAirTemperatures(c.T.data(), c.T.size(), c.steps,
                                   "the snow routine", start);
            }),
            c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AirTemperatures,
    ::testing::Values(
        TemperatureCase{{"ColdWarmAndAbsoluteZero"},
                        {-40, 0, -0.0, 45.5, -273.15},
                        5,
                        ""},
        TemperatureCase{{"NoTemperature"},
                        {},
                        3,
                        "the snow routine needs the air temperature T of "
                        "every step; the forcing has no T"},
        TemperatureCase{{"FewerStepsThanTheForcing"},
                        {1, 2},
                        3,
                        "the snow routine needs the air temperature T of "
                        "every step; T has 2 steps, the forcing 3"},
        TemperatureCase{{"MissingLast"},
                        {1, 2, nan},
                        3,
                        "the snow routine needs the air temperature T of "
                        "every step; step 3 has none"},
        TemperatureCase{{"MissingDated"},
                        {1, nan, 2},
                        3,
                        "the snow routine needs the air temperature T of "
                        "every step; step 2 (2021-06-01T01:00) has none",
                        true},
        TemperatureCase{{"BelowAbsoluteZero"},
                        {-273.16},
                        1,
                        "the snow routine needs the air temperature T of "
                        "every step; that of step 1 is -273.16: it must be a "
                        "finite temperature in °C, not below absolute zero "
                        "(-273.15)"},
        TemperatureCase{{"MinusInfinity"},
                        {0, -inf},
                        2,
                        "the snow routine needs the air temperature T of "
                        "every step; that of step 2 is -inf: it must be a "
                        "finite temperature in °C, not below absolute zero "
                        "(-273.15)"},
        // The first bad step is named, whatever is wrong with it.
        TemperatureCase{{"FirstOfTwo"},
                        {inf, nan},
                        2,
                        "the snow routine needs the air temperature T of "
                        "every step; that of step 1 is inf: it must be a "
                        "finite temperature in °C, not below absolute zero "
                        "(-273.15)"}),
    CaseName());

struct ProblemCase : NamedCase {
  std::vector<double> observed;
  Period period;
  Objective objective;
  bool everyParameterFixed;
  const char* message;
};

class CalibrationRequests : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CalibrationRequests, WhoseObjectiveTheObservationsLeaveUndefinedAreRefused) {
  const ProblemCase& c = GetParam();
  const std::vector<double> forcing(c.observed.size(), 0.0);
  const Record record{forcing.data(), forcing.data(), c.observed.data(),
                      c.observed.size()};
  Bounds bounds = defaultBounds();
  if (c.everyParameterFixed) {
    for (Range& range : bounds) {
      range.upper = range.lower;
    }
  }
  WorkerPool pool(1);
  const CalibrationProblem problem(record, builtInCatchment(), bounds,
                                   c.period, c.objective, pool);
  EXPECT_EQ(refusal([&] { checkCalibrationProblem(problem); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationRequests,
    ::testing::Values(
        ProblemCase{{"Usable"}, {1, 2, 3}, {0, 2}, Objective::kge, false, ""},
        ProblemCase{{"NoObservation"},
                    {1, nan, nan},
                    {1, 2},
                    Objective::kge,
                    false,
                    "the calibration period has no observed discharge"},
        ProblemCase{{"NothingToSearch"},
                    {1, 2, 3},
                    {0, 2},
                    Objective::kge,
                    true,
                    "every parameter is fixed: nothing to search"},
        ProblemCase{{"ConstantObservations"},
                    {1, 2, 2, nan, 2},
                    {1, 4},
                    Objective::nse,
                    false,
                    "the objective nse is undefined for every parameter set "
                    "over the calibration period: the observations are "
                    "constant"},
        ProblemCase{{"OneStep"},
                    {1, 2, 3},
                    {1, 1},
                    Objective::kgePrime,
                    false,
                    "the objective kge_prime is undefined for every "
                    "parameter set over the calibration period: the "
                    "observations are constant"},
        // RMSE needs no spread in the observations.
        ProblemCase{{"OneStepRmse"}, {1, 2, 3}, {1, 1}, Objective::rmse,
                    false, ""},
        ProblemCase{{"LogFlowsOfZeroFlows"},
                    {0, 0, 0},
                    {0, 2},
                    Objective::nseLog,
                    false,
                    "the objective nse_log is undefined for every parameter "
                    "set over the calibration period: a transformed "
                    "observation is not finite"}),
    CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
