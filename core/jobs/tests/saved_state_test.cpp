#include "core/jobs/saved_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs/fingerprint.h"
#include "core/jobs/simulation_job.h"
#include "core/jobs/state_file.h"
#include "core/jobs/tests/request_refusal.h"

namespace tamru {
namespace fit {
namespace {

const Parameters example = {0.2,  0.05, 20,  70,  30,  1.2,  0.8,
                            0.25, 30,   1.5, 0.7, 0.2, 0.98, 0.8};

WrittenTime at(const char* text) { return *readWrittenTime(text); }

// Three years of storms every few days and evaporation by day.
struct ThreeYears {
  static constexpr std::size_t steps = 3 * 8760;
  std::vector<double> P, E0;
  ThreeYears() {
    for (std::size_t i = 0; i < steps; ++i) {
      P.push_back(i % 91 < 5 ? 0.4 * static_cast<double>(i * 13 % 17) : 0);
      E0.push_back(i % 24 >= 7 && i % 24 < 19 ? 0.3 : 0.01);
    }
  }
  Record record(std::size_t first, std::size_t count) const {
    return {P.data() + first, E0.data() + first, nullptr, count};
  }
};

// The same years with air temperatures that freeze every winter and thaw
// every spring, so that a pack lies when the third year starts.
struct SnowyThreeYears : ThreeYears {
  std::vector<double> T;
  SnowyThreeYears() {
    const double pi = 3.141592653589793;
    for (std::size_t i = 0; i < steps; ++i) {
      const double day = static_cast<double>(i % 8760) / 24;
      const double hour = static_cast<double>(i % 24);
      T.push_back(-9 * std::cos(2 * pi * (day - 20) / 365) + 1 -
                  3 * std::cos(2 * pi * (hour - 3) / 24));
    }
  }
};

const SnowParameters exampleSnow = {-0.5, 1, 1.1, 3, 0, 0.05, 0.1};

SimulationRequest requestOver(const ThreeYears& years, std::size_t first,
                              std::size_t count) {
  SimulationRequest request;
  request.record = years.record(first, count);
  request.catchment = builtInCatchment();
  request.parameters = example;
  for (const SeriesKind& kind : seriesKinds) {
    if (!kind.snow) request.series.push_back(&kind);
  }
  return request;
}

// With the snow routine, and each of its series too.
SimulationRequest requestOver(const SnowyThreeYears& years, std::size_t first,
                              std::size_t count) {
  SimulationRequest request =
      requestOver(static_cast<const ThreeYears&>(years), first, count);
  request.record.air.T = years.T.data() + first;
  request.snow = exampleSnow;
  for (const SeriesKind& kind : seriesKinds) {
    if (kind.snow) request.series.push_back(&kind);
  }
  return request;
}

void expectSameValues(const std::vector<double>& actual, const double* expected,
                      const char* name) {
  EXPECT_EQ(std::memcmp(actual.data(), expected,
                        actual.size() * sizeof(double)),
            0)
      << name;
}

struct SplitCase : case_table::NamedCase {
  std::optional<WrittenTime> start;  // of the three years
  // Whether the third year's forcing is dated (from start), when start is.
  bool thirdDated;
};

class ThreeYearsInParts : public ::testing::TestWithParam<SplitCase> {};

// Two years saved, through the state file's text, then the third from it,
// are the three years at once: every series, and the state after the end
// to the last byte of its text.
TEST_P(ThreeYearsInParts, AreTheThreeYearsAtOnce) {
  const ThreeYears years;
  const std::size_t twoYears = 2 * 8760;
  SimulationRequest whole = requestOver(years, 0, years.steps);
  whole.start = GetParam().start;
  const Simulation all = simulate(whole);

  SimulationRequest first = requestOver(years, 0, twoYears);
  first.start = GetParam().start;
  const std::string saved = stateText(simulate(first).finalState);
  SimulationRequest third =
      requestOver(years, twoYears, years.steps - twoYears);
  if (GetParam().start && GetParam().thirdDated) {
    third.start = GetParam().start;
    third.start->time += stepLength * static_cast<long long>(twoYears);
  }
  third.initialState = parseState(saved, "state.txt");
  const Simulation rest = simulate(third);

  ASSERT_EQ(rest.series.size(), all.series.size());
  for (std::size_t k = 0; k < all.series.size(); ++k) {
    expectSameValues(rest.series[k].values,
                     all.series[k].values.data() + twoYears,
                     all.series[k].kind->name);
  }
  EXPECT_EQ(stateText(rest.finalState), stateText(all.finalState));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreeYearsInParts,
    ::testing::Values(SplitCase{"Undated", std::nullopt, false},
                      SplitCase{"Dated", at("2021-01-01T00:00"), true},
                      SplitCase{"DatedWithAnOffset",
                                at("2021-01-01T00:00+01:00"), true},
                      // The state keeps the dates the third year lacks.
                      SplitCase{"TheThirdYearUndated", at("2021-01-01T00:00"),
                                false}),
    case_table::CaseName());

// The same with the snow routine: the pack of the end of the second
// winter goes on into the third year.
TEST(SavedStateWithSnow, TwoYearsThenTheThirdAreTheThreeYearsAtOnce) {
  const SnowyThreeYears years;
  const std::size_t twoYears = 2 * 8760;
  const Simulation all = simulate(requestOver(years, 0, years.steps));
  const SavedState afterTwo = simulate(requestOver(years, 0, twoYears)).finalState;
  ASSERT_TRUE(afterTwo.carried.snowpack);
  EXPECT_GT(afterTwo.carried.snowSolid, 0);
  SimulationRequest third = requestOver(years, twoYears, years.steps - twoYears);
  third.initialState = parseState(stateText(afterTwo), "state.txt");
  const Simulation rest = simulate(third);
  ASSERT_EQ(rest.series.size(), all.series.size());
  for (std::size_t k = 0; k < all.series.size(); ++k) {
    expectSameValues(rest.series[k].values,
                     all.series[k].values.data() + twoYears,
                     all.series[k].kind->name);
  }
  EXPECT_EQ(stateText(rest.finalState), stateText(all.finalState));
  // The fingerprint covers the snow parameters as well.
  EXPECT_NE(afterTwo.parametersFingerprint,
            parametersFingerprint(example).text());
  EXPECT_EQ(afterTwo.parametersFingerprint,
            parametersFingerprint(example, exampleSnow).text());
}

// The third snowy year from the state after two, spoilt one way.
struct SnowyContinuationInputs {
  SnowyThreeYears years;
  SimulationRequest request;
  SnowyContinuationInputs() {
    request = requestOver(years, 2 * 8760, 8760);
    request.initialState = simulate(requestOver(years, 0, 2 * 8760)).finalState;
  }
  const SimulationRequest& ready() { return request; }
};

using SnowRefusalCase = SpoiltRequest<SnowyContinuationInputs>;

class SnowyContinuationRefusals
    : public ::testing::TestWithParam<SnowRefusalCase> {};

TEST_P(SnowyContinuationRefusals, NameWhatDiffers) {
  EXPECT_EQ(refusalOf(GetParam(),
                      [](const SimulationRequest& r) { simulate(r); }),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnowyContinuationRefusals,
    ::testing::Values(
        SnowRefusalCase{{"Sound"}, [](SnowyContinuationInputs&) {}, ""},
        SnowRefusalCase{{"OtherSnowParameters"},
                        [](SnowyContinuationInputs& in) {
                          in.request.snow[snow::degreeDayFactor] = 3.5;
                        },
                        "the initial state was saved with other parameters "
                        "(fingerprint fnv1a64:61c706a478da24fd, this run's "
                        "fnv1a64:e5e2ee66f4e25621)"},
        SnowRefusalCase{{"ARunWithoutSnow"},
                        [](SnowyContinuationInputs& in) {
                          in.request.record.air.T = nullptr;
                          in.request.series.resize(6);
                        },
                        "the initial state holds a snowpack, but this run "
                        "has no snow routine: give it the air temperature "
                        "and the snow parameters the state was saved with"},
        SnowRefusalCase{{"AStateWithoutAPack"},
                        [](SnowyContinuationInputs& in) {
                          in.request.initialState->carried.snowpack = false;
                        },
                        "the initial state holds no snowpack, but this run "
                        "has the snow routine: go on from a state saved by a "
                        "run with snow"}),
    case_table::CaseName());

TEST(SavedState, CountsAndDatesTheStepsOfEveryPart) {
  const ThreeYears years;
  SimulationRequest first = requestOver(years, 0, 100);
  first.start = at("2021-06-01T00:00Z");
  const SavedState afterFirst = simulate(first).finalState;
  EXPECT_EQ(afterFirst.steps, 100u);
  EXPECT_EQ(formatWrittenTime(*afterFirst.continuesAt), "2021-06-05T04:00Z");
  EXPECT_EQ(afterFirst.parametersFingerprint,
            parametersFingerprint(example).text());
  EXPECT_EQ(afterFirst.catchmentFingerprint,
            catchmentFingerprint(builtInCatchment()).text());
  SimulationRequest second = requestOver(years, 100, 20);
  second.initialState = afterFirst;
  const SavedState afterSecond = simulate(second).finalState;
  EXPECT_EQ(afterSecond.steps, 120u);
  EXPECT_EQ(formatWrittenTime(*afterSecond.continuesAt), "2021-06-06T00:00Z");
  SimulationRequest none = requestOver(years, 0, 0);
  EXPECT_EQ(simulate(none).finalState.steps, 0u);
  EXPECT_FALSE(simulate(none).finalState.carried.started);
  EXPECT_FALSE(simulate(none).finalState.continuesAt);
}

// A request of the third year from the state after two, spoilt one way.
struct ContinuationInputs {
  ThreeYears years;
  SimulationRequest request;
  ContinuationInputs() {
    SimulationRequest first = requestOver(years, 0, 2 * 8760);
    first.start = at("2021-01-01T00:00");
    request = requestOver(years, 2 * 8760, 8760);
    request.initialState = simulate(first).finalState;
    request.start = at("2023-01-01T00:00");
  }
  const SimulationRequest& ready() { return request; }
};

using RefusalCase = SpoiltRequest<ContinuationInputs>;

class ContinuationRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ContinuationRefusals, NameWhatDiffers) {
  EXPECT_EQ(refusalOf(GetParam(),
                      [](const SimulationRequest& r) { simulate(r); }),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContinuationRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](ContinuationInputs&) {}, ""},
        RefusalCase{{"TheSameMomentInUtc"},
                    [](ContinuationInputs& in) {
                      in.request.start = at("2023-01-01T01:00+01:00");
                    },
                    ""},
        RefusalCase{{"AnUndatedForcing"},
                    [](ContinuationInputs& in) { in.request.start.reset(); },
                    ""},
        RefusalCase{{"AnUndatedState"},
                    [](ContinuationInputs& in) {
                      in.request.initialState->continuesAt.reset();
                      in.request.start = at("1999-01-01T00:00");
                    },
                    ""},
        RefusalCase{{"OtherParameters"},
                    [](ContinuationInputs& in) {
                      in.request.parameters[1] = 0.06;
                    },
                    "the initial state was saved with other parameters "
                    "(fingerprint fnv1a64:210ad6b151597744, this run's "
                    "fnv1a64:391b99ff633e3235)"},
        RefusalCase{{"AnotherCatchment"},
                    [](ContinuationInputs& in) {
                      in.request.catchment.area = 51.5;
                    },
                    "the initial state was saved with another catchment "
                    "(fingerprint fnv1a64:f8b5c23abed9a996, this run's "
                    "fnv1a64:470d1b6ee6151dce)"},
        RefusalCase{{"AnHourLate"},
                    [](ContinuationInputs& in) {
                      in.request.start = at("2023-01-01T01:00");
                    },
                    "the initial state goes on at 2023-01-01T00:00, but the "
                    "forcing starts at 2023-01-01T01:00"},
        RefusalCase{{"AShortRoutingMemory"},
                    [](ContinuationInputs& in) {
                      in.request.initialState->carried.surfaceResponse
                          .pop_back();
                    },
                    "the initial state's surface_response holds 16 values, "
                    "but the catchment's unit hydrograph has 17 ordinates"},
        RefusalCase{{"ANegativeZeroInTheRoutingMemory"},
                    [](ContinuationInputs& in) {
                      in.request.initialState->carried.surfaceResponse[2] =
                          -0.0;
                    },
                    "the initial state's surface_response value 3 is -0, "
                    "which no run leaves there"},
        RefusalCase{{"AForcingThatCannotDriveIt"},
                    [](ContinuationInputs& in) {
                      in.request.parameters[1] = 0.06;
                      in.years.P[2 * 8760 + 4] = -1;
                    },
                    "the precipitation of step 5 is -1: it must be a finite "
                    "depth, 0 or more"}),
    case_table::CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
