#include "model/snow_routine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/model_batch.h"
#include "model/model_run.h"
#include "model/tests/model_test_support.h"
#include "model/tests/series_cases.h"

namespace tamru {
namespace model_test {
namespace {

// A degree-day factor of 6 mm K-1 d-1 is 0.25 mm K-1 an hour, and every
// other value is a short binary fraction, so that each step below is exact
// and its expected values can be added up by hand.
constexpr SnowParameters handSnow = {
    0,      // threshold temperature (°C): the band is [-1, 1]
    2,      // band width (K)
    1.25,   // snowfall correction
    6,      // degree-day factor (mm K-1 d-1)
    0,      // no seasonal swing
    0.5,    // refreezing coefficient
    0.125,  // water holding capacity
};

SnowParameters withSnow(SnowParameters par, snow::Parameter k, double value) {
  par[k] = value;
  return par;
}

struct SnowStepCase : NamedCase {
  SnowParameters par;
  double solid, liquid;     // the pack before the step (mm)
  double P, T, season;      // the step's forcing
  double rain, snowfall, melt;
  double solidAfter, liquidAfter, input;  // input: what the model receives
};

class SnowStep : public ::testing::TestWithParam<SnowStepCase> {};

TEST_P(SnowStep, SplitsAccumulatesMeltsRefreezesAndReleasesAsComputedByHand) {
  const SnowStepCase& c = GetParam();
  ModelState s;
  s.setSnowParameters(0, c.par);
  s.snowSolid = c.solid;
  s.snowLiquid = c.liquid;
  runSnowRoutine<1>(s, c.P, c.T, c.season);
  EXPECT_SAME(s.rainfall, c.rain);
  EXPECT_SAME(s.snowfall, c.snowfall);
  EXPECT_SAME(s.melt, c.melt);
  EXPECT_SAME(s.snowSolid, c.solidAfter);
  EXPECT_SAME(s.snowLiquid, c.liquidAfter);
  EXPECT_SAME(s.P, c.input);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnowStep,
    ::testing::Values(
        // Above the band rain passes the bare ground untouched.
        SnowStepCase{"AllRain", handSnow, 0, 0, 2, 3, 0, 2, 0, 0, 0, 0, 2},
        // Below the band all of it is snow, corrected by 1.25; the new
        // pack holds no liquid water to refreeze.
        SnowStepCase{"AllSnow", handSnow, 0, 0, 2, -3, 0, 0, 2.5, 0, 2.5, 0,
                     0},
        // A quarter snow at 0.5 °C, of which 0.125 mm melts at once; rain
        // and melt beyond 1/8 of the 0.5 mm pack leave.
        SnowStepCase{"MixedBand", handSnow, 0, 0, 2, 0.5, 0, 1.5, 0.625, 0.125,
                     0.5, 0.0625, 1.5625},
        // At the threshold itself: half snow, no melt, no refreezing.
        SnowStepCase{"AtTheThreshold", handSnow, 8, 0, 2, 0, 0, 1, 1.25, 0,
                     9.25, 1, 0},
        // 4 K melt 1 mm, which the 9 mm pack still holds.
        SnowStepCase{"Melt", handSnow, 10, 0, 0, 4, 0, 0, 0, 1, 9, 1, 0},
        // The pack melts whole: its melt, liquid water and the rain leave.
        SnowStepCase{"MeltLimitedByThePack", handSnow, 0.5, 0.25, 1, 4, 0, 1,
                     0, 0.5, 0, 0, 1.75},
        // 2 K below the threshold refreeze 0.5 × 0.25 × 2 mm.
        SnowStepCase{"Refreeze", handSnow, 10, 1, 0, -2, 0, 0, 0, 0, 10.25,
                     0.75, 0},
        SnowStepCase{"RefreezeLimitedByTheLiquid", handSnow, 10, 0.125, 0, -2,
                     0, 0, 0, 0, 10.125, 0, 0},
        // The 8 mm pack holds 1 mm of liquid water; the rest leaves.
        SnowStepCase{"FullLiquidStoreReleases", handSnow, 8, 1.5, 0, 0, 0, 0,
                     0, 0, 8, 1, 0.5},
        // Rain on a pack joins its liquid water before the release.
        SnowStepCase{"RainOnThePack", handSnow, 8, 1.5, 2, 2, 0, 2, 0, 0.5,
                     7.5, 0.9375, 3.0625},
        // A swing of a half: the factor is 1.5 and 0.5 times its mean at
        // the crest and the trough of the season.
        SnowStepCase{"SeasonalCrest", withSnow(handSnow, snow::degreeDayAmplitude,
                                               0.5),
                     10, 0, 0, 4, 1, 0, 0, 1.5, 8.5, 1.0625, 0.4375},
        SnowStepCase{"SeasonalTrough", withSnow(handSnow,
                                                snow::degreeDayAmplitude, 0.5),
                     10, 0, 0, 4, -1, 0, 0, 0.5, 9.5, 0.5, 0},
        // A band of width 0: rain from the threshold up, snow below it.
        SnowStepCase{"SharpThresholdRain", withSnow(handSnow,
                                                    snow::thresholdInterval, 0),
                     0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 2},
        SnowStepCase{"SharpThresholdSnow", withSnow(handSnow,
                                                    snow::thresholdInterval, 0),
                     0, 0, 2, -0.25, 0, 0, 2.5, 0, 2.5, 0, 0},
        // Undefined precipitation on warm bare ground reaches the model as
        // it is; on a cold day it poisons the pack, not the rain.
        SnowStepCase{"NaNRainPasses", handSnow, 0, 0, nan, 3, 0, nan, 0, 0, 0,
                     0, nan},
        SnowStepCase{"NegativeZeroRainPasses", handSnow, 0, 0, -0.0, 3, 0, -0.0,
                     0, 0, 0, 0, -0.0},
        SnowStepCase{"NaNSnowFills", handSnow, 1, 0, nan, -3, 0, nan, nan, 0,
                     nan, 0, nan}),
    CaseName());

TEST(SeasonalMeltSine, IsZeroAtTheMarchEquinoxAndOneAtTheJuneSolstice) {
  EXPECT_SAME(seasonalMeltSine(80), 0.0);
  EXPECT_NEAR(seasonalMeltSine(80 + 365.2422 / 4), 1, 1e-15);
  EXPECT_NEAR(seasonalMeltSine(80 + 3 * 365.2422 / 4), -1, 1e-15);
}

// --- Whole runs ---

// Air temperatures of a day and a season: a daily swing of 8 K around a
// mean that goes from mean - 12 K to mean + 12 K over 60 days.
std::vector<double> airTemperature(std::size_t n, double mean) {
  std::vector<double> T;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    T.push_back(mean + 12 * std::sin(t / (60 * 24) * 6.283185307179586) +
                4 * std::sin(t / 24 * 6.283185307179586));
  }
  return T;
}

std::vector<double> seasonOf(std::size_t n) {
  std::vector<double> season;
  for (std::size_t i = 0; i < n; ++i) {
    season.push_back(seasonalMeltSine(static_cast<double>(i) / 24));
  }
  return season;
}

constexpr SnowParameters typicalSnow = {-0.5, 1, 1.1, 3, 0.2, 0.05, 0.1};

struct RunSeries {
  std::vector<double> discharge, snowpack, snowfall, melt;
};

RunSeries runWith(const Parameters& par, const SnowRun* snow,
                  const Forcing& f) {
  const std::size_t n = f.P.size();
  RunSeries r{std::vector<double>(n, untouched),
              std::vector<double>(n, untouched),
              std::vector<double>(n, untouched),
              std::vector<double>(n, untouched)};
  ModelSeries out;
  out.discharge = r.discharge.data();
  out.snowpack = r.snowpack.data();
  out.snowfall = r.snowfall.data();
  out.melt = r.melt.data();
  if (snow) {
    runModel(par, *snow, f.P.data(), f.E0.data(), n, out);
  } else {
    runModel(par, f.P.data(), f.E0.data(), n, out);
  }
  return r;
}

// Warmer than the threshold and the band at every step: a run through the
// snow routine is the run without it, bit for bit, alone and in a batch,
// NaN and -0 precipitation included.
TEST(WarmRun, GivesTheBitsOfTheRunWithoutSnow) {
  Forcing f = stormsAndDrySpells(600);
  f.P[100] = nan;
  f.P[101] = -0.0;
  f.P[102] = inf;
  std::vector<double> T = airTemperature(f.P.size(), 20);
  T[200] = 0.5;  // the top of the band of typicalSnow: rain only
  const std::vector<double> season = seasonOf(f.P.size());
  const SnowRun snow{typicalSnow, {T.data(), season.data()}};
  const RunSeries without = runWith(typical, nullptr, f);
  const RunSeries with = runWith(typical, &snow, f);
  expectSameSeries("discharge", with.discharge.data(), without.discharge);
  expectSameSeries("snowpack", with.snowpack.data(),
                   std::vector<double>(f.P.size(), 0));

  const std::vector<Parameters> sets(batchLanes + 3, typical);
  const std::vector<SnowParameters> snowSets(sets.size(), typicalSnow);
  std::vector<std::vector<double>> discharge(
      sets.size(), std::vector<double>(f.P.size(), untouched));
  std::vector<double*> rows;
  for (std::vector<double>& row : discharge) rows.push_back(row.data());
  runModels(sets.data(), snowSets.data(), snow.air, sets.size(), f.P.data(),
            f.E0.data(), f.P.size(), rows.data());
  for (std::size_t k = 0; k < sets.size(); ++k) {
    expectSameSeries(("batch set " + std::to_string(k)).c_str(),
                     discharge[k].data(), without.discharge);
  }
}

// Snow sets that take every branch: sharp and wide bands, no correction,
// a large swing, no holding, no refreezing, NaN.
std::vector<SnowParameters> snowSets() {
  std::vector<SnowParameters> sets = {typicalSnow};
  for (std::size_t k = 0; k < snowParameterCount; ++k) {
    sets.push_back(withSnow(typicalSnow, static_cast<snow::Parameter>(k), nan));
  }
  sets.push_back(withSnow(typicalSnow, snow::thresholdInterval, 0));
  sets.push_back(withSnow(typicalSnow, snow::thresholdInterval, 6));
  sets.push_back(withSnow(typicalSnow, snow::snowfallCorrection, 1));
  sets.push_back(withSnow(typicalSnow, snow::degreeDayAmplitude, 1));
  sets.push_back(withSnow(typicalSnow, snow::waterHoldingCapacity, 0));
  sets.push_back(withSnow(typicalSnow, snow::refreezingCoefficient, 0));
  sets.push_back(withSnow(typicalSnow, snow::degreeDayFactor, 0));
  sets.push_back(withSnow(typicalSnow, snow::thresholdTemperature, 3));
  return sets;
}

// Every set of a batch with snow gives the bits of its run alone, whatever
// the lanes beside it.
TEST(SnowyBatch, EachSetGivesTheBitsOfItsRunAlone) {
  const Forcing f = stormsAndDrySpells(2000);
  const std::vector<double> T = airTemperature(f.P.size(), 0);
  const std::vector<double> season = seasonOf(f.P.size());
  const AirTemperature air{T.data(), season.data()};
  const std::vector<SnowParameters> snow = snowSets();
  const std::vector<Parameters> sets(snow.size(), typical);
  std::vector<std::vector<double>> discharge(
      sets.size(), std::vector<double>(f.P.size(), untouched));
  std::vector<double*> rows;
  for (std::vector<double>& row : discharge) rows.push_back(row.data());
  runModels(sets.data(), snow.data(), air, sets.size(), f.P.data(),
            f.E0.data(), f.P.size(), rows.data());
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const SnowRun alone{snow[k], air};
    expectSameSeries(("snow set " + std::to_string(k)).c_str(),
                     discharge[k].data(), runWith(typical, &alone, f).discharge);
  }
}

// Over a cold spell and its thaw every millimetre of rain and corrected
// snowfall either reached the model or is still in the pack.
TEST(SnowyRun, ThePackKeepsItsMass) {
  const Forcing f = stormsAndDrySpells(3000);
  const std::vector<double> T = airTemperature(f.P.size(), -2);
  ModelRun run(typical, typicalSnow);
  double fallen = 0, received = 0, snowfall = 0, melt = 0;
  for (std::size_t i = 0; i < f.P.size(); ++i) {
    run.advance(StepForcing{f.P[i], f.E0[i], true, T[i], 0});
    const ModelState& s = run.state();
    fallen += s.rainfall + s.snowfall;
    received += s.P;
    snowfall += s.snowfall;
    melt += s.melt;
  }
  const ModelState& s = run.state();
  EXPECT_GT(snowfall, 50);
  EXPECT_GT(melt, 10);
  EXPECT_NEAR(fallen, received + (s.snowSolid + s.snowLiquid), 1e-9);
}

// Every series of a run with snow, asked all together or the discharge
// alone, as the run fed step by step gives them, over a cold spell and its
// thaw with a NaN temperature, the run taken in calls of 1, 0 and the rest
// of its steps.
TEST(SnowyRun, SeriesEqualTheRunFedStepByStep) {
  const Forcing f = stormsAndDrySpells(3000);
  std::vector<double> T = airTemperature(f.P.size(), -2);
  T[700] = nan;
  const std::vector<double> season = seasonOf(f.P.size());
  const AirTemperature air{T.data(), season.data()};
  const std::size_t n = f.P.size();

  ModelRun stepwise(typical, typicalSnow);
  std::vector<std::vector<double>> expected(std::size(everySeries));
  for (std::size_t i = 0; i < n; ++i) {
    const double Q = stepwise.advance(stepForcing(f.P.data(), f.E0.data(),
                                                  air, i));
    for (std::size_t k = 0; k < expected.size(); ++k) {
      expected[k].push_back(everySeries[k].ofStep(stepwise.state(), Q));
    }
  }

  for (const bool dischargeAlone : {false, true}) {
    std::vector<std::vector<double>> values(
        expected.size(), std::vector<double>(n + 1, untouched));
    ModelSeries out;
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (dischargeAlone && k > 0) break;
      out.*everySeries[k].series = values[k].data();
    }
    ModelRun run(typical, typicalSnow);
    for (const auto& [first, count] :
         {std::pair<std::size_t, std::size_t>{0, 1}, {1, 0}, {1, n - 1}}) {
      ModelSeries part = out;
      for (const SeriesCase& c : everySeries) {
        if (part.*c.series) part.*c.series += first;
      }
      const AirTemperature partAir{T.data() + first, season.data() + first};
      runModel(run, f.P.data() + first, f.E0.data() + first, partAir, count,
               part);
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (dischargeAlone && k > 0) break;
      expectSameSeries(everySeries[k].name, values[k].data(), expected[k]);
      EXPECT_SAME(values[k][n], untouched) << everySeries[k].name;
    }
    EXPECT_SAME(run.state().snowSolid, stepwise.state().snowSolid);
    EXPECT_SAME(run.state().W, stepwise.state().W);
  }
}

// A run with the snow routine cannot be run without the air it reads, nor
// a run without it given air it would not read: a programming error,
// refused before any step.
TEST(SnowyRun, RunModelRefusesAirThatDoesNotFitTheRun) {
  const double P = 1, E0 = 0, T = -5;
  double discharge = untouched;
  ModelSeries out;
  out.discharge = &discharge;
  ModelRun snowy(typical, typicalSnow);
  EXPECT_THROW(runModel(snowy, &P, &E0, 1, out), std::logic_error);
  ModelRun plain(typical);
  EXPECT_THROW(runModel(plain, &P, &E0, AirTemperature{&T, nullptr}, 1, out),
               std::logic_error);
  EXPECT_SAME(discharge, untouched);
  EXPECT_TRUE(snowy.state().firstStep);
  EXPECT_TRUE(plain.state().firstStep);
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
