#include "model/model_batch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model_run.h"
#include "model/tests/model_test_support.h"

namespace tamru {
namespace model_test {
namespace {

struct NamedSet {
  std::string name;
  Parameters par;
};

Parameters with(Parameters par, Parameter k, double value) {
  par[k] = value;
  return par;
}

// Sets that take every branch and every undefined value a run can meet:
// the example, each parameter NaN in turn, infinite and degenerate values.
std::vector<NamedSet> parameterTable() {
  std::vector<NamedSet> sets = {{"typical", typical}};
  for (std::size_t k = 0; k < parameterCount; ++k) {
    sets.push_back({"parameter " + std::to_string(k + 1) + " NaN",
                    with(typical, static_cast<Parameter>(k), nan)});
  }
  sets.push_back({"every parameter NaN", Parameters{nan, nan, nan, nan, nan,
                                                    nan, nan, nan, nan, nan,
                                                    nan, nan, nan, nan}});
  sets.push_back({"every parameter 0", Parameters{}});
  sets.push_back({"all impervious", with(typical, imperviousFraction, 1)});
  sets.push_back({"saturated start", with(typical, initialMoistureRatio, 1)});
  sets.push_back({"dry start", with(typical, initialMoistureRatio, 0)});
  sets.push_back({"no tension water",
                  with(with(with(typical, upperTensionCapacity, 0),
                            lowerTensionCapacity, 0),
                       deepTensionCapacity, 0)});
  sets.push_back({"infinite upper layer",
                  with(typical, upperTensionCapacity, inf)});
  sets.push_back({"curve exponent -1", with(typical, tensionCurveExponent, -1)});
  sets.push_back({"infinite curve exponent",
                  with(typical, tensionCurveExponent, inf)});
  sets.push_back({"no evaporation", with(typical, evaporationFactor, 0)});
  sets.push_back({"evaporation factor -inf",
                  with(typical, evaporationFactor, -inf)});
  sets.push_back({"deep evaporation factor 1",
                  with(typical, deepEvaporationFactor, 1)});
  sets.push_back({"no free water", with(typical, freeWaterCapacity, 0)});
  sets.push_back({"free-water exponent -1",
                  with(typical, freeWaterCurveExponent, -1)});
  sets.push_back({"all free water leaves",
                  with(with(typical, interflowOutflowRate, 0.7),
                       groundwaterOutflowRate, 0.3)});
  sets.push_back({"infinite recession", with(typical, groundwaterRecession,
                                             inf)});
  sets.push_back({"negative recession", with(typical, interflowRecession,
                                             -0.5)});
  sets.push_back({"wet and quick", Parameters{0.1, 0.9, 10, 30, 20, 1.5, 1.1,
                                              0.2, 40, 0.5, 0.6, 0.3, 0.9,
                                              0.5}});
  return sets;
}

// Storms and dry spells, with a NaN, an infinite and a negative step in
// the middle that every lane meets at once.
Forcing forcingWithUndefinedSteps() {
  Forcing f = stormsAndDrySpells(400);
  f.P[150] = nan;
  f.E0[170] = nan;
  f.P[190] = inf;
  f.P[230] = -3;
  return f;
}

std::vector<Parameters> valuesOf(const std::vector<NamedSet>& sets) {
  std::vector<Parameters> values;
  for (const NamedSet& set : sets) values.push_back(set.par);
  return values;
}

std::vector<double> runAlone(const Parameters& par, const Forcing& f,
                             const Catchment& catchment) {
  std::vector<double> discharge(f.P.size());
  ModelSeries out;
  out.discharge = discharge.data();
  runModel(par, f.P.data(), f.E0.data(), f.P.size(), out, catchment);
  return discharge;
}

// Every entry the same bits, NaN payloads included.
void expectSameBits(const std::string& name, const std::vector<double>& actual,
                    const std::vector<double>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (bitsOf(actual[i]) != bitsOf(expected[i])) {
      ADD_FAILURE() << name << " step " << i << ": " << actual[i] << " ("
                    << std::hex << bitsOf(actual[i]) << ") but alone "
                    << expected[i] << " (" << bitsOf(expected[i]) << ")";
      return;
    }
  }
}

// Runs `count` sets, taken in turn from the table starting at `first`, in
// one call, and compares each with its run alone.
void expectEachSetAsAlone(const std::vector<NamedSet>& table,
                          std::size_t first, std::size_t count,
                          const Forcing& f, const Catchment& catchment) {
  std::vector<Parameters> sets;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < count; ++k) {
    const NamedSet& set = table[(first + k) % table.size()];
    sets.push_back(set.par);
    names.push_back(set.name);
  }
  std::vector<std::vector<double>> discharge(
      count, std::vector<double>(f.P.size(), untouched));
  std::vector<double*> rows;
  for (std::vector<double>& row : discharge) rows.push_back(row.data());
  runModels(sets.data(), count, f.P.data(), f.E0.data(), f.P.size(),
            rows.data(), catchment);
  for (std::size_t k = 0; k < count; ++k) {
    expectSameBits(names[k] + " (run " + std::to_string(k) + " of " +
                       std::to_string(count) + ")",
                   discharge[k], runAlone(sets[k], f, catchment));
  }
}

// --- Each set's discharge as alone ---

struct CatchmentCase : NamedCase {
  std::vector<double> unitHydrograph;
};

class BatchOnCatchment : public ::testing::TestWithParam<CatchmentCase> {};

// Batches smaller than a group, one short of it, full, one over it, and the
// whole table at once; each batch mixes sets that turn NaN with sets that
// stay finite, in a different order each time.
TEST_P(BatchOnCatchment, EachSetGivesTheBitsOfItsRunAlone) {
  const Catchment catchment{catchmentArea, GetParam().unitHydrograph};
  const std::vector<NamedSet> table = parameterTable();
  const Forcing f = forcingWithUndefinedSteps();
  std::size_t first = 0;
  for (const std::size_t count :
       {std::size_t{1}, batchLanes - 1, batchLanes, batchLanes + 1,
        2 * batchLanes + 3, table.size()}) {
    expectEachSetAsAlone(table, first, count, f, catchment);
    first += 5;
  }
}

// Unit hydrographs of other lengths than the built-in one, and ordinates
// that are not finite or negative, for which a step without surface runoff
// still changes the routing memory (0 × inf is NaN) or adds -0.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchOnCatchment,
    ::testing::Values(
        CatchmentCase{"BuiltIn", std::vector<double>(UH.begin(), UH.end())},
        CatchmentCase{"OneOrdinate", {4.2}},
        CatchmentCase{"ThreeOrdinates", {0, 12.5, 3.1}},
        CatchmentCase{"FortyOrdinates", descendingOrdinates(40)},
        CatchmentCase{"InfiniteOrdinate", {0, 100, inf, 3}},
        CatchmentCase{"NaNOrdinate", {0, 100, nan}},
        CatchmentCase{"NegativeOrdinate", {0, 100, -20, 5}}),
    CaseName());

// The whole table in one batch, its powers on the vector units where they
// match the C library, against the same batch with std::pow for every
// power: every discharge the same bits.
TEST(BatchLanes, LanePowersGiveTheBitsOfStdPow) {
  if (!lanePowersMatchLibrary) {
    GTEST_SKIP() << "this processor or C library computes pow on another "
                    "path; the model calls std::pow for every power";
  }
  const std::vector<Parameters> sets = valuesOf(parameterTable());
  const Forcing f = forcingWithUndefinedSteps();
  auto runAll = [&](bool lanePowers) {
    lanePowersOn = lanePowers;
    std::vector<std::vector<double>> discharge(
        sets.size(), std::vector<double>(f.P.size(), untouched));
    std::vector<double*> rows;
    for (std::vector<double>& row : discharge) rows.push_back(row.data());
    runModels(sets.data(), sets.size(), f.P.data(), f.E0.data(), f.P.size(),
              rows.data(), builtInCatchment());
    lanePowersOn = lanePowersMatchLibrary;
    return discharge;
  };
  const auto withLanePowers = runAll(true);
  const auto withStdPow = runAll(false);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    expectSameBits("set " + std::to_string(k), withLanePowers[k],
                   withStdPow[k]);
  }
}

// A lane whose every value is NaN from the first step on sits between lanes
// that stay finite; they keep their bits.
TEST(BatchLanes, ANaNLaneLeavesTheOthersAlone) {
  const Forcing f = stormsAndDrySpells(300);
  const std::vector<NamedSet> table = {
      {"typical", typical},
      {"every parameter NaN", Parameters{nan, nan, nan, nan, nan, nan, nan,
                                         nan, nan, nan, nan, nan, nan, nan}},
      {"wet", with(typical, initialMoistureRatio, 1)}};
  expectEachSetAsAlone(table, 0, 3, f, builtInCatchment());
  const std::vector<double> nanLane =
      runAlone(table[1].par, f, builtInCatchment());
  EXPECT_NE(nanLane[10], nanLane[10]);
}

// On a rain step a lane whose evaporation takes all the rain has no surface
// runoff while the others have some; the block adds its +0 over the unit
// hydrograph with theirs, where alone it skips the additions. Over a
// negative ordinate that adds -0 to its routing memory, which must leave
// its discharges' bits as alone; a lane with a NaN beside them as well.
TEST(BatchLanes, ALaneWithoutSurfaceRunoffBesideLanesWithIt) {
  const Catchment catchment{catchmentArea, {0, 100, -20, 5}};
  const Forcing f = stormsAndDrySpells(300);
  const Parameters thirsty = with(typical, evaporationFactor, 1e4);
  const std::vector<Parameters> table = {
      thirsty, typical, with(thirsty, interflowRecession, nan),
      with(typical, initialMoistureRatio, 1)};
  for (const std::size_t count : {std::size_t{2}, std::size_t{4},
                                  batchLanes / 2 + 1, batchLanes}) {
    std::vector<Parameters> sets;
    for (std::size_t k = 0; k < count; ++k) sets.push_back(table[k % 4]);
    ModelBatch batch(sets.data(), count, catchment);
    std::vector<ModelRun> runs;
    for (const Parameters& par : sets) runs.emplace_back(par, catchment);
    std::vector<double> discharge(count);
    bool thirstyBesideRunoff = false;
    for (std::size_t i = 0; i < f.P.size(); ++i) {
      batch.advance(f.P[i], f.E0[i], discharge.data());
      for (std::size_t k = 0; k < count; ++k) {
        runs[k].advance(f.P[i], f.E0[i]);
        ASSERT_EQ(bitsOf(batch.value(k, &BatchState::Qrs)),
                  bitsOf(runs[k].state().Qrs))
            << count << " lanes, lane " << k << ", step " << i;
      }
      thirstyBesideRunoff = thirstyBesideRunoff ||
                            (runs[0].state().Qrs == 0 &&
                             runs[1].state().RS + runs[1].state().RIMP > 0);
    }
    EXPECT_TRUE(thirstyBesideRunoff);
  }
}

// The state of every lane after every step, as the run alone holds it.
TEST(BatchLanes, StatesFollowTheRunsFedStepByStep) {
  const std::vector<NamedSet> table = parameterTable();
  const std::vector<Parameters> sets = valuesOf(table);
  const Forcing f = forcingWithUndefinedSteps();
  ModelBatch batch(sets.data(), sets.size());
  std::vector<ModelRun> runs;
  for (const Parameters& par : sets) runs.emplace_back(par);
  std::vector<double> discharge(sets.size());
  for (std::size_t i = 0; i < f.P.size(); ++i) {
    batch.advance(f.P[i], f.E0[i], discharge.data());
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const double alone = runs[k].advance(f.P[i], f.E0[i]);
      const ModelState& a = runs[k].state();
      const auto b = [&](BatchState::Values BatchState::*variable) {
        return batch.value(k, variable);
      };
      const double values[][2] = {
          {discharge[k], alone},      {b(&BatchState::W), a.W},
          {b(&BatchState::S), a.S},   {b(&BatchState::Qrs), a.Qrs},
          {b(&BatchState::Qrss), a.Qrss}, {b(&BatchState::Qrg), a.Qrg}};
      for (const auto& pair : values) {
        ASSERT_EQ(bitsOf(pair[0]), bitsOf(pair[1]))
            << table[k].name << " step " << i;
      }
    }
  }
}

TEST(BatchLanes, CatchmentWithoutOrdinatesIsRefused) {
  const Catchment noOrdinates{catchmentArea, {}};
  EXPECT_THROW(ModelBatch(&typical, 1, noOrdinates), std::invalid_argument);
}

// --- Groups of lanes ---

struct GroupCase : NamedCase {
  std::size_t count;
  std::vector<std::size_t> sizes;
};

class BatchGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(BatchGroups, AreTheFewestAndAsEvenAsCanBe) {
  EXPECT_EQ(batchGroups(GetParam().count), GetParam().sizes);
}

constexpr std::size_t K = batchLanes;
static_assert(K == 16, "the sizes below are written out for 16 lanes");

INSTANTIATE_TEST_SUITE_P(
    Table, BatchGroups,
    ::testing::Values(GroupCase{"None", 0, {}}, GroupCase{"One", 1, {1}},
                      GroupCase{"OneShort", K - 1, {K - 1}},
                      GroupCase{"Full", K, {K}},
                      GroupCase{"OneOver", K + 1, {9, 8}},
                      GroupCase{"TwoFull", 2 * K, {K, K}},
                      GroupCase{"TwoFullAndTwo", 2 * K + 2, {12, 11, 11}}),
    CaseName());

}  // namespace
}  // namespace model_test
}  // namespace tamru
