#include "model/model_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "model/catchment.h"
#include "model/tests/model_test_support.h"
#include "model/tests/series_cases.h"

namespace tamru {
namespace model_test {
namespace {

// A catchment that stays saturated: the tension water starts at its
// capacity of 100 mm and the free water at its 16 mm, nothing is impervious
// and nothing evaporates. Every millimetre of rain leaves as surface runoff
// (for depths d with (d + 100) − 100 = d); the free water drains by the
// given shares every step.
Parameters saturated(double interflowRate, double groundwaterRate,
                     double recession) {
  ModelState s;
  s.par[initialMoistureRatio] = 1;
  setTensionCapacities(s, 20, 40, 40);
  s.par[tensionCurveExponent] = 1;
  setFreeWater(s, 16, 1, interflowRate, groundwaterRate);
  s.par[groundwaterRecession] = recession;
  s.par[interflowRecession] = recession;
  return s.parameters(0);
}

// --- The series a run fills ---

constexpr std::size_t runLength = 500;  // the routing memory wraps often

// The series of a run fed one step at a time.
std::vector<double> stepwise(const SeriesCase& c, const Forcing& f) {
  ModelRun run(typical);
  std::vector<double> values;
  for (std::size_t i = 0; i < f.P.size(); ++i) {
    const double Q = run.advance(f.P[i], f.E0[i]);
    values.push_back(c.ofStep(run.state(), Q));
  }
  return values;
}

class RunSeries : public ::testing::TestWithParam<SeriesCase> {};

// The others are left null and so cannot be written; the series asked for
// gets its n entries and not one more.
TEST_P(RunSeries, AskedAloneEqualsTheRunFedStepByStep) {
  const SeriesCase& c = GetParam();
  const Forcing f = stormsAndDrySpells(runLength);
  std::vector<double> values(runLength + 1, untouched);
  ModelSeries out;
  out.*c.series = values.data();
  runModel(typical, f.P.data(), f.E0.data(), runLength, out);
  expectSameSeries(c.name, values.data(), stepwise(c, f));
  EXPECT_SAME(values[runLength], untouched);
}

INSTANTIATE_TEST_SUITE_P(Table, RunSeries, ::testing::ValuesIn(everySeries),
                         CaseName());

TEST(RunAllSeries, EqualTheRunFedStepByStep) {
  const Forcing f = stormsAndDrySpells(runLength);
  std::vector<std::vector<double>> values(
      std::size(everySeries), std::vector<double>(runLength + 1, untouched));
  ModelSeries out;
  for (std::size_t k = 0; k < values.size(); ++k) {
    out.*everySeries[k].series = values[k].data();
  }
  runModel(typical, f.P.data(), f.E0.data(), runLength, out);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const SeriesCase& c = everySeries[k];
    expectSameSeries(c.name, values[k].data(), stepwise(c, f));
    EXPECT_SAME(values[k][runLength], untouched) << c.name;
  }
}

// No step: the forcing is not read and no series written.
TEST(RunAllSeries, NoStepWritesNothing) {
  std::vector<double> values(std::size(everySeries), untouched);
  ModelSeries out;
  for (std::size_t k = 0; k < values.size(); ++k) {
    out.*everySeries[k].series = &values[k];
  }
  runModel(typical, nullptr, nullptr, 0, out);
  for (double value : values) EXPECT_SAME(value, untouched);
}

// --- Another catchment ---

struct PulseCase : NamedCase {
  std::vector<double> unitHydrograph;
  std::size_t pulseStep;
  double depth;  // mm of rain in the pulse step, all surface runoff
};

class CatchmentPulse : public ::testing::TestWithParam<PulseCase> {};

// A pulse reaches its own step and the following ones, as many as the unit
// hydrograph has ordinates, through the wrap of the routing memory; earlier
// steps are final before it comes, and later ones start from 0 again.
TEST_P(CatchmentPulse, ReachesExactlyTheLagsOfTheUnitHydrograph) {
  const PulseCase& c = GetParam();
  const Catchment catchment{catchmentArea, c.unitHydrograph};
  const std::size_t n = c.pulseStep + c.unitHydrograph.size() + 3;
  Forcing f{std::vector<double>(n, 0), std::vector<double>(n, 0)};
  f.P[c.pulseStep] = c.depth;
  std::vector<double> discharge(n), surfaceFlow(n);
  ModelSeries out;
  out.discharge = discharge.data();
  out.surfaceFlow = surfaceFlow.data();
  runModel(saturated(0, 0, 0.5), f.P.data(), f.E0.data(), n, out, catchment);
  expectPulseResponse(surfaceFlow, c.depth, c.unitHydrograph, c.pulseStep);
  // The free water does not drain: no interflow, no groundwater.
  expectSameSeries("discharge", discharge.data(), surfaceFlow);
}

const std::vector<double> builtInOrdinates(UH.begin(), UH.end());

// The built-in routing memory has 17 entries, so step k starts at entry
// k mod 17: the pulses at steps 15 and 16 reach across the end of the memory
// at different lags, the one at 17 starts on its first entry again and the
// one at 33 on its last. A pulse of 1e308 mm overflows to infinite
// discharges at the lags whose ordinate exceeds 1.797.
INSTANTIATE_TEST_SUITE_P(
    Table, CatchmentPulse,
    ::testing::Values(
        PulseCase{"OneOrdinateFirstStep", {4.2}, 0, 1.25},
        PulseCase{"OneOrdinateLaterStep", {4.2}, 5, 1.25},
        PulseCase{"ThreeOrdinates", {0, 12.5, 3.1}, 2, 1.25},
        PulseCase{"FortyOrdinatesAcrossTheWrap", descendingOrdinates(40), 45,
                  1.25},
        PulseCase{"BuiltInBeforeTheWrap", builtInOrdinates, 15, 1.25},
        PulseCase{"BuiltInOnTheWrap", builtInOrdinates, 16, 1.25},
        PulseCase{"BuiltInAfterTheWrap", builtInOrdinates, 17, 1.25},
        PulseCase{"BuiltInSecondWrap", builtInOrdinates, 33, 1.25},
        PulseCase{"OverflowingPulse", builtInOrdinates, 3, 1e308}),
    CaseName());

// 8 mm of rain on the saturated catchment, then two dry steps. The free
// water holds 16, 10 and 6.25 mm at the steps' starts and gives a quarter as
// interflow, an eighth as groundwater. With recession 0 a catchment of
// 3.6 km² turns these depths into as many m³/s; the surface routing and the
// storages do not depend on the area.
TEST(AnotherCatchment, AreaScalesOnlyTheReservoirDischarges) {
  const Catchment small{3.6, builtInOrdinates};
  const std::vector<double> P = {8, 0, 0}, E0 = {0, 0, 0};
  std::vector<double> discharge(3), surfaceFlow(3), interflow(3),
      groundwaterFlow(3), tensionWater(3), freeWater(3);
  runModel(saturated(0.25, 0.125, 0), P.data(), E0.data(), 3,
           ModelSeries{discharge.data(), surfaceFlow.data(), interflow.data(),
                       groundwaterFlow.data(), tensionWater.data(),
                       freeWater.data()},
           small);
  expectSameSeries("interflow", interflow.data(), {4, 2.5, 1.5625});
  expectSameSeries("groundwaterFlow", groundwaterFlow.data(),
                   {2, 1.25, 0.78125});
  expectPulseResponse(surfaceFlow, 8, builtInOrdinates, 0);
  expectSameSeries("tensionWater", tensionWater.data(), {100, 100, 100});
  expectSameSeries("freeWater", freeWater.data(), {10, 6.25, 3.90625});
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_SAME(discharge[i],
                (surfaceFlow[i] + interflow[i]) + groundwaterFlow[i]);
  }
}

TEST(AnotherCatchment, WithoutOrdinatesIsRefused) {
  const Catchment noOrdinates{catchmentArea, {}};
  EXPECT_THROW({ ModelRun run(typical, noOrdinates); }, std::invalid_argument);
  const double P = 1, E0 = 0;
  double discharge = untouched;
  ModelSeries out;
  out.discharge = &discharge;
  EXPECT_THROW(runModel(typical, &P, &E0, 1, out, noOrdinates),
               std::invalid_argument);
  EXPECT_SAME(discharge, untouched);
}

// --- Undefined rain ---

// Generation carries the NaN into the yield and the tension water;
// separation decides nothing, so the step yields no runoff and the next one
// starts without free water. The step's discharge is what earlier steps
// send: the surface response of the first step's 8 mm at lag 1 and the
// reservoirs receding by half.
TEST(UndefinedRain, StepYieldsNothingAndEmptiesTheFreeWater) {
  ModelRun run(saturated(0.25, 0.125, 0.5));
  // 4 mm of interflow and 2 mm of groundwater, halved by the recession.
  EXPECT_SAME(run.advance(8, 0),
              (0 + (2 * catchmentArea) / 3.6) + (1 * catchmentArea) / 3.6);
  const double interflow = run.state().Qrss;
  const double groundwaterFlow = run.state().Qrg;
  const double Q = run.advance(nan, 0);
  const ModelState& s = run.state();
  EXPECT_SAME(s.R, nan);
  EXPECT_SAME(s.W, nan);
  for (double runoff : {s.RIMP, s.FR, s.RS, s.RSS, s.RG}) {
    EXPECT_SAME(runoff, 0.0);
  }
  EXPECT_SAME(s.S, 0.0);
  EXPECT_SAME(s.Qrs, (8 * 460.5) / 10);
  EXPECT_SAME(s.Qrss, 0.5 * interflow);
  EXPECT_SAME(s.Qrg, 0.5 * groundwaterFlow);
  EXPECT_SAME(Q, (s.Qrs + s.Qrss) + s.Qrg);
}

// --- Runs in several threads ---

struct RunResult {
  std::vector<double> discharge, freeWater;
};

RunResult runWith(const Parameters& par, const Forcing& f) {
  RunResult r{std::vector<double>(f.P.size()), std::vector<double>(f.P.size())};
  ModelSeries out;
  out.discharge = r.discharge.data();
  out.freeWater = r.freeWater.data();
  runModel(par, f.P.data(), f.E0.data(), f.P.size(), out);
  return r;
}

// Runs of their own parameters, one in each thread at the same time, give
// the bits of the same runs made one after the other: a run shares nothing
// but the built-in catchment, which it only reads.
TEST(ConcurrentRuns, GiveTheBitsOfRunsOneAfterTheOther) {
  const Forcing f = stormsAndDrySpells(20000);
  Parameters quickerGroundwater = typical;
  quickerGroundwater[groundwaterRecession] = 0.95;
  const RunResult alone[] = {runWith(typical, f),
                             runWith(quickerGroundwater, f)};
  ASSERT_NE(bitsOf(alone[0].discharge.back()),
            bitsOf(alone[1].discharge.back()));
  RunResult together[2];
  std::thread first([&] { together[0] = runWith(typical, f); });
  std::thread second([&] { together[1] = runWith(quickerGroundwater, f); });
  first.join();
  second.join();
  for (int k = 0; k < 2; ++k) {
    expectSameSeries("discharge", together[k].discharge.data(),
                     alone[k].discharge);
    expectSameSeries("freeWater", together[k].freeWater.data(),
                     alone[k].freeWater);
  }
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
