#include "core/jobs/sensitivity_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/jobs/request_checks.h"
#include "core/jobs/tests/request_refusal.h"
#include "core/tables/score_table.h"

namespace tamru {
namespace fit {
namespace {

constexpr std::size_t hours = 300;

// Showers every two days over 300 hours, observations of a weekly
// rhythm; the first five parameters free (the initial moisture ratio,
// fixed by default, between 0.3 and 0.9), Sobol' with N = 8 on one thread
// over the steps after the first 100.
struct SensitivityInputs {
  SensitivityInputs() : P(hours), E0(hours, 0.2), observed(hours) {
    for (std::size_t i = 0; i < hours; ++i) {
      P[i] = i % 48 < 6 ? static_cast<double>(1 + i % 4) : 0;
      observed[i] = 0.5 + 0.1 * static_cast<double>(i % 7);
    }
    request.bounds[1] = {0.3, 0.9};
    for (std::size_t k = 5; k < parameterCount; ++k) {
      request.bounds[k].upper = request.bounds[k].lower;
    }
    request.period = {100, hours - 1};
    request.scores = {*findScore("nse"), *findScore("kge")};
    request.samples = 8;
    request.threads = 1;
  }

  const SensitivityRequest& ready() {
    request.record = {P.data(), E0.data(), observed.data(), P.size()};
    if (!T.empty()) request.record.air = {T.data(), nullptr};
    return request;
  }

  // With snow: the air temperature of every step, 20 °C, warmer than the
  // top of the band of mixed rain and snow at any threshold the default
  // bounds allow (0.5 + 2 / 2 °C).
  void snowy() { T.assign(hours, 20.0); }

  std::vector<double> P, E0, observed;
  std::vector<double> T;  // empty: a run without snow
  SensitivityRequest request;
};

using RefusalCase = SpoiltRequest<SensitivityInputs>;

class SensitivityRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SensitivityRefusals, NameTheProblemBeforeAnyRun) {
  EXPECT_EQ(refusalOf(GetParam(),
                      [](const SensitivityRequest& request) {
                        analyseSensitivity(request);
                      }),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SensitivityRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](SensitivityInputs&) {}, ""},
        RefusalCase{{"SamplesNotAPowerOfTwo"},
                    [](SensitivityInputs& in) { in.request.samples = 1000; },
                    "--samples 1000: must be a power of two, such as 512 or "
                    "1024"},
        RefusalCase{{"SamplesJustAboveAPowerOfTwo"},
                    [](SensitivityInputs& in) { in.request.samples = 1025; },
                    "--samples 1025: must be a power of two, such as 1024 or "
                    "2048"},
        RefusalCase{{"OneSample"},
                    [](SensitivityInputs& in) { in.request.samples = 1; },
                    "--samples 1: must be a power of two, such as 2 or 4"},
        RefusalCase{{"NoSample"},
                    [](SensitivityInputs& in) { in.request.samples = 0; },
                    "the number of samples must be from 1 to 1000000000, not "
                    "0"},
        RefusalCase{{"TooManyRuns"},
                    [](SensitivityInputs& in) {
                      in.request.samples = std::uint64_t{1} << 28;
                    },
                    "1879048192 runs: at most 1000000000 in one analysis"},
        RefusalCase{{"OddLevels"},
                    [](SensitivityInputs& in) {
                      in.request.method = SensitivityMethod::morris;
                      in.request.levels = 5;
                    },
                    "--levels 5: must be an even number from 2 to 1000, so "
                    "that a step of p / (2 (p - 1)) lands on the grid"},
        RefusalCase{{"OneTrajectory"},
                    [](SensitivityInputs& in) {
                      in.request.method = SensitivityMethod::morris;
                      in.request.trajectories = 1;
                    },
                    "--trajectories 1: at least 2, so that the effects have "
                    "a spread"},
        RefusalCase{{"NoScore"},
                    [](SensitivityInputs& in) { in.request.scores.clear(); },
                    "no score to analyse"},
        RefusalCase{{"WindowBeforeThePeriod"},
                    [](SensitivityInputs& in) {
                      in.request.windows = {{99, 150}};
                    },
                    "a window (steps 100 to 151) lies outside the period"},
        RefusalCase{{"NothingFree"},
                    [](SensitivityInputs& in) {
                      for (std::size_t k = 0; k < parameterCount; ++k) {
                        in.request.bounds[k].upper =
                            in.request.bounds[k].lower;
                      }
                    },
                    "every parameter is fixed by the bounds: nothing to "
                    "analyse"},
        RefusalCase{{"SnowBounds"},
                    [](SensitivityInputs& in) {
                      in.request.bounds[parameterCount].upper =
                          in.request.bounds[parameterCount].lower;
                    },
                    "the bounds give thresholdTemperature, a parameter of "
                    "the snow routine, to a sensitivity analysis without "
                    "snow"},
        RefusalCase{{"SnowWithAMissingTemperature"},
                    [](SensitivityInputs& in) {
                      in.snowy();
                      in.T[41] = std::nan("");
                    },
                    "the snow routine needs the air temperature T of every "
                    "step; step 42 has none"},
        RefusalCase{{"SnowSwingWithoutDates"},
                    [](SensitivityInputs& in) {
                      in.snowy();
                      in.request.bounds[parameterCount +
                                        snow::degreeDayAmplitude] = {0, 0.5};
                    },
                    "the bounds: degreeDayAmplitude 0.5 swings the degree-day "
                    "factor over the year, which needs the dates of the "
                    "steps: give the forcing its times or a start time"},
        RefusalCase{{"NoThread"},
                    [](SensitivityInputs& in) { in.request.threads = 0; },
                    "the number of threads must be from 1 to 1024, not 0"},
        RefusalCase{{"NegativeRain"},
                    [](SensitivityInputs& in) { in.P[7] = -1; },
                    "the precipitation of step 8 is -1: it must be a finite "
                    "depth, 0 or more"}),
    case_table::CaseName());

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameTable(const SensitivityResult& a, const SensitivityResult& b) {
  ASSERT_EQ(a.indices.size(), b.indices.size());
  for (std::size_t i = 0; i < a.indices.size(); ++i) {
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_TRUE(sameBits(a.indices[i].values[c], b.indices[i].values[c]))
          << "row " << i << " column " << c;
    }
  }
  ASSERT_EQ(a.pairs.size(), b.pairs.size());
  for (std::size_t i = 0; i < a.pairs.size(); ++i) {
    EXPECT_TRUE(sameBits(a.pairs[i].values[0], b.pairs[i].values[0]));
  }
}

// The seed alone fixes the table: one thread or two, the same bits.
TEST(SensitivityJob, SameSeedSameTableOnAnyThreads) {
  for (SensitivityMethod method :
       {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    SensitivityInputs one;
    one.request.method = method;
    one.request.secondOrder = true;
    one.request.trajectories = 6;
    SensitivityInputs two = one;
    two.request.threads = 2;
    const SensitivityResult a = analyseSensitivity(one.ready());
    const SensitivityResult b = analyseSensitivity(two.ready());
    EXPECT_EQ(b.threads, 2u);
    expectSameTable(a, b);
    SensitivityInputs other = one;
    other.request.seed = 2;
    const SensitivityResult c = analyseSensitivity(other.ready());
    EXPECT_FALSE(sameBits(a.indices[0].values[0], c.indices[0].values[0]));
  }
}

// The runs are the design's, rows in the order score, window, parameter;
// only the free parameters are analysed.
TEST(SensitivityJob, CostsTheDesignsRuns) {
  struct Case {
    SensitivityMethod method;
    bool secondOrder;
    std::uint64_t runs;
    std::size_t pairs;
  };
  for (const Case& c : std::vector<Case>{
           {SensitivityMethod::sobol, false, 8 * (5 + 2), 0},
           {SensitivityMethod::sobol, true, 8 * (10 + 2), 2 * 10},
           {SensitivityMethod::morris, false, 20 * (5 + 1), 0}}) {
    SensitivityInputs inputs;
    inputs.request.method = c.method;
    inputs.request.secondOrder = c.secondOrder;
    inputs.request.windows = {{100, 199}, {200, hours - 1}};
    EXPECT_EQ(sensitivityRuns(inputs.ready()), c.runs);
    const SensitivityResult result = analyseSensitivity(inputs.ready());
    EXPECT_EQ(result.runs, c.runs);
    EXPECT_EQ(result.analysed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(result.indices.size(), 2u * 2u * 5u);
    EXPECT_EQ(result.pairs.size(), c.pairs * 2);
    EXPECT_EQ(result.indices[0].score, *findScore("nse"));
    EXPECT_EQ(result.indices[5].window, 1u);
    EXPECT_EQ(result.indices[10].score, *findScore("kge"));
    EXPECT_EQ(result.indices[19].parameter, 4u);
    ASSERT_EQ(result.counts.size(), 4u);
  }
}

// Undefined scores are counted and their samples left out, never folded
// in: over a window of constant observations NSE and KGE are undefined in
// every run, while over the other window every run counts.
TEST(SensitivityJob, CountsUndefinedScores) {
  SensitivityInputs inputs;
  for (std::size_t i = 200; i < hours; ++i) inputs.observed[i] = 1.5;
  inputs.request.windows = {{100, 199}, {200, hours - 1}};
  const SensitivityResult result = analyseSensitivity(inputs.ready());
  for (const SampleCounts& counts : result.counts) {
    if (counts.window == 0) {
      EXPECT_EQ(counts.undefinedRuns, 0u);
      EXPECT_EQ(counts.keptSamples, 8u);
    } else {
      EXPECT_EQ(counts.undefinedRuns, result.runs);
      EXPECT_EQ(counts.droppedSamples, 8u);
    }
  }
  for (const ParameterIndices& row : result.indices) {
    for (double value : row.values) {
      EXPECT_EQ(std::isnan(value), row.window == 1);
    }
  }
}

// The snow parameters left free by their default bounds (all but the
// seasonal swing), after the five free ones of the model.
const std::vector<std::size_t> snowyAnalysed = {
    0, 1, 2, 3, 4,
    parameterCount + snow::thresholdTemperature,
    parameterCount + snow::thresholdInterval,
    parameterCount + snow::snowfallCorrection,
    parameterCount + snow::degreeDayFactor,
    parameterCount + snow::refreezingCoefficient,
    parameterCount + snow::waterHoldingCapacity};

// Warmer than every threshold, no snow falls: the pack stays empty, every
// step's rain passes the routine unchanged whatever its parameters, and
// each snow parameter's every index is 0 to the bit, while the model's
// still matter.
TEST(SensitivityJob, AWarmForcingGivesTheSnowParametersNoWeight) {
  for (SensitivityMethod method :
       {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    SensitivityInputs inputs;
    inputs.snowy();
    inputs.request.method = method;
    inputs.request.trajectories = 6;
    const SensitivityResult result = analyseSensitivity(inputs.ready());
    ASSERT_EQ(result.analysed, snowyAnalysed);
    EXPECT_EQ(result.runs, sensitivityRuns(inputs.ready()));
    for (const ParameterIndices& row : result.indices) {
      const bool snowParameter = row.parameter >= parameterCount;
      // ST and mu_star: the third and second columns.
      const double weight = row.values[method == SensitivityMethod::sobol
                                           ? 2 : 1];
      if (snowParameter) {
        for (double value : row.values) EXPECT_EQ(value, 0.0);
      } else if (row.parameter == 1) {
        EXPECT_GT(weight, 0.0);
      }
    }
  }
}

// Below freezing for the first half, the snow falls and melts later: how
// much of it is counted (snowfallCorrection) moves every score, where a
// warm forcing gave it a total index of 0 to the bit.
TEST(SensitivityJob, AColdSpellGivesTheSnowfallCorrectionWeight) {
  SensitivityInputs inputs;
  inputs.snowy();
  for (std::size_t i = 0; i < hours / 2; ++i) inputs.T[i] = -8.0;
  const SensitivityResult result = analyseSensitivity(inputs.ready());
  for (const ParameterIndices& row : result.indices) {
    if (row.parameter == parameterCount + snow::snowfallCorrection) {
      EXPECT_GT(row.values[2], 0.0);
    }
  }
}

// With snow too, the seed alone fixes the table: one thread or two.
TEST(SensitivityJob, SameSeedSameSnowyTableOnAnyThreads) {
  for (SensitivityMethod method :
       {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    SensitivityInputs one;
    one.snowy();
    for (std::size_t i = 0; i < hours; i += 3) one.T[i] = -3.0;
    one.request.method = method;
    one.request.trajectories = 6;
    SensitivityInputs two = one;
    two.request.threads = 2;
    expectSameTable(analyseSensitivity(one.ready()),
                    analyseSensitivity(two.ready()));
  }
}

// The design's runs scored in slices of any size, then estimated, give the
// table of the analysis whole, to the bit.
TEST(SensitivityJob, RunsScoredInSlicesGiveTheSameTable) {
  for (SensitivityMethod method :
       {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    for (bool snow : {false, true}) {
      SensitivityInputs inputs;
      if (snow) inputs.snowy();
      inputs.request.method = method;
      inputs.request.secondOrder = true;
      inputs.request.trajectories = 6;
      inputs.request.windows = {{100, 199}, {200, hours - 1}};
      const SensitivityRequest& request = inputs.ready();
      const std::uint64_t runs = sensitivityRuns(request);
      DesignScores scores;
      for (std::uint64_t first = 0; first < runs; first += 17) {
        const DesignScores slice = sensitivityScores(
            request, first, std::min<std::uint64_t>(17, runs - first));
        scores.resize(slice.size());
        for (std::size_t c = 0; c < slice.size(); ++c) {
          scores[c].insert(scores[c].end(), slice[c].begin(), slice[c].end());
        }
      }
      ASSERT_EQ(scores.size(), 2u * 2u);
      expectSameTable(estimateSensitivity(request, scores),
                      analyseSensitivity(request));
    }
  }
}

TEST(SensitivityJob, SlicesAndScoresOutsideTheDesignAreRefused) {
  SensitivityInputs inputs;
  const SensitivityRequest& request = inputs.ready();
  const std::uint64_t runs = sensitivityRuns(request);
  EXPECT_EQ(refusal([&] { sensitivityScores(request, runs - 1, 2); }),
            "runs 56 to 57 of an analysis of 56 runs");
  EXPECT_TRUE(sensitivityScores(request, runs, 0)[0].empty());
  DesignScores short_(2, std::vector<double>(runs - 1));
  EXPECT_THROW(estimateSensitivity(request, short_), std::invalid_argument);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
