#include "model/carried_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "model/catchment.h"
#include "model/model_run.h"
#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

// Every series of a run, step by step, and what it carries at its end.
struct RunRecord {
  std::vector<double> discharge, surface, interflow, groundwater, tension,
      free;
  CarriedState end;
};

ModelSeries seriesInto(RunRecord& r, std::size_t offset) {
  ModelSeries out;
  out.discharge = r.discharge.data() + offset;
  out.surfaceFlow = r.surface.data() + offset;
  out.interflow = r.interflow.data() + offset;
  out.groundwaterFlow = r.groundwater.data() + offset;
  out.tensionWater = r.tension.data() + offset;
  out.freeWater = r.free.data() + offset;
  return out;
}

RunRecord emptyRecord(std::size_t n) {
  const std::vector<double> none(n, untouched);
  return {none, none, none, none, none, none, {}};
}

// The whole forcing in one run.
RunRecord runWhole(const Parameters& par, const Forcing& f,
                   const Catchment& catchment) {
  RunRecord r = emptyRecord(f.P.size());
  ModelRun run(par, catchment);
  runModel(run, f.P.data(), f.E0.data(), f.P.size(), seriesInto(r, 0));
  r.end = run.carried();
  return r;
}

// The first `first` steps in one run, and the rest in a second run started
// from what the first carried.
RunRecord runInTwo(const Parameters& par, const Forcing& f,
                   const Catchment& catchment, std::size_t first) {
  RunRecord r = emptyRecord(f.P.size());
  ModelRun before(par, catchment);
  runModel(before, f.P.data(), f.E0.data(), first, seriesInto(r, 0));
  ModelRun after(par, before.carried(), catchment);
  runModel(after, f.P.data() + first, f.E0.data() + first,
           f.P.size() - first, seriesInto(r, first));
  r.end = after.carried();
  return r;
}

void expectSameCarried(const CarriedState& actual,
                       const CarriedState& expected) {
  EXPECT_SAME(actual.upperTension, expected.upperTension);
  EXPECT_SAME(actual.lowerTension, expected.lowerTension);
  EXPECT_SAME(actual.deepTension, expected.deepTension);
  EXPECT_SAME(actual.tensionWater, expected.tensionWater);
  EXPECT_SAME(actual.freeWater, expected.freeWater);
  EXPECT_SAME(actual.lowerEvaporation, expected.lowerEvaporation);
  EXPECT_SAME(actual.deepEvaporation, expected.deepEvaporation);
  EXPECT_SAME(actual.interflow, expected.interflow);
  EXPECT_SAME(actual.groundwaterFlow, expected.groundwaterFlow);
  EXPECT_EQ(actual.started, expected.started);
  expectSameSeries("surfaceResponse", actual.surfaceResponse.data(),
                   expected.surfaceResponse);
  EXPECT_EQ(actual.surfaceResponse.size(), expected.surfaceResponse.size());
}

void expectSameRuns(const RunRecord& actual, const RunRecord& expected) {
  expectSameSeries("discharge", actual.discharge.data(), expected.discharge);
  expectSameSeries("surface", actual.surface.data(), expected.surface);
  expectSameSeries("interflow", actual.interflow.data(), expected.interflow);
  expectSameSeries("groundwater", actual.groundwater.data(),
                   expected.groundwater);
  expectSameSeries("tension", actual.tension.data(), expected.tension);
  expectSameSeries("free", actual.free.data(), expected.free);
  expectSameCarried(actual.end, expected.end);
}

// Dry layers: the lower layer holds 3 mm, far below the share 0.5 × 60 mm
// that evaporates at the full remaining demand.
Parameters dryLayers() {
  Parameters par = typical;
  par[initialMoistureRatio] = 0.05;
  par[deepEvaporationFactor] = 0.5;
  return par;
}

// Storms and dry spells with a NaN pan evaporation at the given steps
// (from 0), where no evaporation test of the lower layers can decide.
Forcing withUndecidedEvaporation(std::size_t n,
                                 std::initializer_list<std::size_t> steps) {
  Forcing f = stormsAndDrySpells(n);
  for (const std::size_t step : steps) f.E0[step] = nan;
  return f;
}

struct ContinuationCase : NamedCase {
  Parameters par;
  Forcing forcing;
  std::vector<double> ordinates;
  std::size_t first;  // steps before the break
};

class Continuation : public ::testing::TestWithParam<ContinuationCase> {};

// A run broken anywhere and continued from what it carried is the run that
// never stopped: every series, and what it carries at the end.
TEST_P(Continuation, EqualsTheRunThatNeverStopped) {
  const ContinuationCase& c = GetParam();
  const Catchment catchment{catchmentArea, c.ordinates};
  expectSameRuns(runInTwo(c.par, c.forcing, catchment, c.first),
                 runWhole(c.par, c.forcing, catchment));
}

const std::vector<double> builtIn(UH.begin(), UH.end());

INSTANTIATE_TEST_SUITE_P(
    Table, Continuation,
    ::testing::Values(
        ContinuationCase{"BeforeTheFirstStep", typical,
                         stormsAndDrySpells(300), builtIn, 0},
        ContinuationCase{"AfterTheFirstStep", typical,
                         stormsAndDrySpells(300), builtIn, 1},
        ContinuationCase{"InAStorm", typical, stormsAndDrySpells(300),
                         builtIn, 149},
        ContinuationCase{"InADrySpell", typical, stormsAndDrySpells(300),
                         builtIn, 160},
        ContinuationCase{"AtTheLastStep", typical, stormsAndDrySpells(300),
                         builtIn, 299},
        ContinuationCase{"AtTheEnd", typical, stormsAndDrySpells(300),
                         builtIn, 300},
        ContinuationCase{"OneOrdinate", typical, stormsAndDrySpells(300),
                         {3.5}, 150},
        ContinuationCase{"FortyOrdinates", typical, stormsAndDrySpells(300),
                         descendingOrdinates(40), 221},
        // The break follows a step whose lower-layer evaporation no test
        // decided, and the step after it keeps that step's values again.
        ContinuationCase{"UndecidedEvaporationAcrossTheBreak", dryLayers(),
                         withUndecidedEvaporation(300, {148, 149, 150}),
                         builtIn, 150},
        ContinuationCase{"UndecidedEvaporationFirstOfAll", dryLayers(),
                         withUndecidedEvaporation(300, {0, 1}), builtIn, 1}),
    CaseName());

// What a value of the carried state is changed to, to show that the
// continuation reads it, and where the run breaks: the evaporation a step
// keeps is read by a step whose evaporation no test decides (149), which
// on the other hand evaporates the whole upper layer, whatever it held.
struct ChangedValueCase : NamedCase {
  void (*change)(CarriedState&);
  std::size_t first = 150;
};

class EveryCarriedValue : public ::testing::TestWithParam<ChangedValueCase> {
};

// No carried value is left unread: changing any one changes the run that
// continues from it (here, around steps whose lower-layer evaporation no
// test decides).
TEST_P(EveryCarriedValue, ChangesTheContinuation) {
  const Forcing f = withUndecidedEvaporation(300, {148, 149});
  const Parameters par = dryLayers();
  const std::size_t first = GetParam().first;
  const std::size_t rest = f.P.size() - first;
  ModelRun before(par);
  runModel(before, f.P.data(), f.E0.data(), first, {});
  CarriedState changed = before.carried();
  GetParam().change(changed);
  RunRecord original = emptyRecord(rest);
  RunRecord altered = emptyRecord(rest);
  ModelRun unchanged(par, before.carried());
  ModelRun other(par, changed);
  runModel(unchanged, f.P.data() + first, f.E0.data() + first, rest,
           seriesInto(original, 0));
  runModel(other, f.P.data() + first, f.E0.data() + first, rest,
           seriesInto(altered, 0));
  bool differs = false;
  for (std::size_t i = 0; i < rest; ++i) {
    differs = differs || bitsOf(original.discharge[i]) !=
                             bitsOf(altered.discharge[i]) ||
              bitsOf(original.tension[i]) != bitsOf(altered.tension[i]) ||
              bitsOf(original.free[i]) != bitsOf(altered.free[i]);
  }
  EXPECT_TRUE(differs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryCarriedValue,
    ::testing::Values(
        ChangedValueCase{"UpperTension",
                         [](CarriedState& c) { c.upperTension += 1; }},
        ChangedValueCase{"LowerTension",
                         [](CarriedState& c) { c.lowerTension += 1; }},
        ChangedValueCase{"DeepTension",
                         [](CarriedState& c) { c.deepTension += 1; }},
        ChangedValueCase{"TensionWater",
                         [](CarriedState& c) { c.tensionWater += 1; }},
        ChangedValueCase{"FreeWater",
                         [](CarriedState& c) { c.freeWater += 1; }},
        ChangedValueCase{"LowerEvaporation",
                         [](CarriedState& c) { c.lowerEvaporation += 0.5; },
                         149},
        ChangedValueCase{"DeepEvaporation",
                         [](CarriedState& c) { c.deepEvaporation += 0.5; },
                         149},
        ChangedValueCase{"Interflow", [](CarriedState& c) { c.interflow += 1; }},
        ChangedValueCase{"GroundwaterFlow",
                         [](CarriedState& c) { c.groundwaterFlow += 1; }},
        ChangedValueCase{"Started", [](CarriedState& c) { c.started = false; }},
        ChangedValueCase{"SurfaceResponseNow",
                         [](CarriedState& c) { c.surfaceResponse[0] += 1; }},
        ChangedValueCase{"SurfaceResponseLast",
                         [](CarriedState& c) {
                           c.surfaceResponse.back() += 1;
                         }}),
    CaseName());

// Storms and dry spells in the air of a winter that freezes for its first
// weeks and thaws in the weeks after, with a day's swing: snow falls,
// lies, gets wet and melts.
struct SnowyForcing {
  Forcing forcing;
  std::vector<double> T;
  explicit SnowyForcing(std::size_t n) : forcing(stormsAndDrySpells(n)) {
    for (std::size_t i = 0; i < n; ++i) {
      const double hour = static_cast<double>(i % 24);
      T.push_back(-6 + 0.02 * static_cast<double>(i) +
                  (hour < 12 ? 2 : -2));
    }
  }
};

const SnowParameters snowyParameters = {-0.5, 1, 1.1, 3, 0, 0.05, 0.1};

struct SnowRecord {
  RunRecord run;
  std::vector<double> snowpack, snowfall, melt;
};

ModelSeries snowSeriesInto(SnowRecord& r, std::size_t offset) {
  ModelSeries out = seriesInto(r.run, offset);
  out.snowpack = r.snowpack.data() + offset;
  out.snowfall = r.snowfall.data() + offset;
  out.melt = r.melt.data() + offset;
  return out;
}

// The first `first` steps, then, when first is below the steps, the rest
// from what they carried; a run that never stops with first = n.
SnowRecord runSnowyInTwo(const SnowyForcing& f, std::size_t first) {
  const std::size_t n = f.T.size();
  const std::vector<double> none(n, untouched);
  SnowRecord r{emptyRecord(n), none, none, none};
  const double* P = f.forcing.P.data();
  const double* E0 = f.forcing.E0.data();
  ModelRun before(typical, snowyParameters);
  runModel(before, P, E0, AirTemperature{f.T.data(), nullptr}, first,
           snowSeriesInto(r, 0));
  ModelRun after(typical, snowyParameters, before.carried());
  runModel(after, P + first, E0 + first,
           AirTemperature{f.T.data() + first, nullptr}, n - first,
           snowSeriesInto(r, first));
  r.run.end = after.carried();
  return r;
}

class SnowyContinuation : public ::testing::TestWithParam<std::size_t> {};

// Broken anywhere, a run with snow goes on as the run that never stopped:
// every series, the pack's too, and what it carries at the end.
TEST_P(SnowyContinuation, EqualsTheRunThatNeverStopped) {
  const SnowyForcing f(600);
  const SnowRecord whole = runSnowyInTwo(f, f.T.size());
  const SnowRecord parts = runSnowyInTwo(f, GetParam());
  expectSameRuns(parts.run, whole.run);
  expectSameSeries("snowpack", parts.snowpack.data(), whole.snowpack);
  expectSameSeries("snowfall", parts.snowfall.data(), whole.snowfall);
  expectSameSeries("melt", parts.melt.data(), whole.melt);
  EXPECT_TRUE(parts.run.end.snowpack);
  EXPECT_SAME(parts.run.end.snowSolid, whole.run.end.snowSolid);
  EXPECT_SAME(parts.run.end.snowLiquid, whole.run.end.snowLiquid);
}

// Before the first step, with a dry pack in the frost, with a wet pack in
// the thaw, and with the pack gone.
INSTANTIATE_TEST_SUITE_P(Breaks, SnowyContinuation,
                         ::testing::Values(0, 150, 330, 420, 599));

// The breaks above fall where they say: the pack's solid and liquid water
// carried after 150, 330 and 599 steps.
TEST(SnowyContinuation, BreaksWhereThePackIsDryWetAndGone) {
  const SnowyForcing f(600);
  const struct {
    std::size_t steps;
    bool solid, liquid;
  } breaks[] = {{150, true, false}, {330, true, true}, {599, false, false}};
  for (const auto& at : breaks) {
    ModelRun run(typical, snowyParameters);
    runModel(run, f.forcing.P.data(), f.forcing.E0.data(),
             AirTemperature{f.T.data(), nullptr}, at.steps, ModelSeries{});
    EXPECT_EQ(run.carried().snowSolid > 0, at.solid) << at.steps;
    EXPECT_EQ(run.carried().snowLiquid > 0, at.liquid) << at.steps;
  }
}

// The memory comes out from the coming step's entry on, wherever the ring
// has turned to.
TEST(CarriedState, RoutingMemoryStartsWithTheComingStep) {
  const Catchment catchment{10, {0, 10, 20, 30}};
  Parameters par = typical;
  par[imperviousFraction] = 0.5;
  ModelRun run(par, catchment);
  for (std::size_t i = 0; i < 6; ++i) run.advance(i == 5 ? 8 : 0, 0);
  const ModelState& s = run.state();
  const double input = s.RS + s.RIMP;
  ASSERT_GT(input, 0);
  const CarriedState carried = run.carried();
  ASSERT_EQ(carried.surfaceResponse.size(), 4u);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_SAME(carried.surfaceResponse[j],
                (input * catchment.unitHydrograph[j + 1]) / 10)
        << "lag " << j + 1;
  }
  EXPECT_SAME(carried.surfaceResponse[3], 0.0);
}

TEST(CarriedState, FromTheParametersIsTheInitialMoisture) {
  const CarriedState carried = ModelRun(typical).carried();
  EXPECT_SAME(carried.upperTension, 0.6 * 20);
  EXPECT_SAME(carried.lowerTension, 0.6 * 60);
  EXPECT_SAME(carried.deepTension, 0.6 * 40);
  EXPECT_SAME(carried.tensionWater, (0.6 * 20 + 0.6 * 60) + 0.6 * 40);
  EXPECT_SAME(carried.freeWater, 0.6 * 20);
  EXPECT_FALSE(carried.started);
  expectZeroExcept("surfaceResponse", carried.surfaceResponse, {});
}

struct MemoryLengthCase : NamedCase {
  std::size_t entries;
};

class MemoryOfAnotherLength
    : public ::testing::TestWithParam<MemoryLengthCase> {};

TEST_P(MemoryOfAnotherLength, IsRefused) {
  CarriedState carried = ModelRun(typical).carried();
  carried.surfaceResponse.assign(GetParam().entries, 0.0);
  EXPECT_THROW(ModelRun(typical, carried), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryOfAnotherLength,
                         ::testing::Values(MemoryLengthCase{"None", 0},
                                           MemoryLengthCase{"OneShort", 16},
                                           MemoryLengthCase{"OneOver", 18}),
                         CaseName());

}  // namespace
}  // namespace model_test
}  // namespace tamru
