// Full tension-water layers whose total comes out one unit in the last place
// above the tension capacity, followed by a dry step: the runoff share must
// stay a number, or the reservoirs would carry a NaN into every later flow.

#include <gtest/gtest.h>

#include <cmath>

#include "flow_routing.h"
#include "model_test_support.h"
#include "runoff_generation.h"
#include "runoff_separation.h"

namespace tamru {
namespace model_test {
namespace {

TEST(FullTensionWater, DryStepAfterFullLayersYieldsFromWholePerviousArea) {
  ModelState s;
  s.par[imperviousFraction] = 0.25;
  s.par[initialMoistureRatio] = 1;
  setTensionCapacities(s, 24.24, 92.62, 36.5651);
  s.par[tensionCurveExponent] = 0.3;  // fractional powers of the base
  s.par[evaporationFactor] = 1;
  s.par[deepEvaporationFactor] = 0.1;
  setFreeWater(s, 16, 1, 0.25, 0.125);
  s.par[groundwaterRecession] = 0.5;
  s.par[interflowRecession] = 0.5;
  deriveInitialState(s);

  // Two steps without rain or evaporation: the layers stay full.
  for (std::size_t i = 0; i < 2; ++i) {
    generateRunoff(s, i);
    separateRunoff(s, i);
  }
  ASSERT_SAME(s.netRainfall, 0.0);
  ASSERT_LT(1 - s.W[1] / s.tensionCapacity, 0);

  EXPECT_SAME(s.R[1], (0 + s.W[1]) - s.tensionCapacity);
  EXPECT_SAME(s.FR[1], 0.75);
  // S: 16, then 10 after the first dry step.
  EXPECT_SAME(s.RSS[1], 1.875);
  EXPECT_SAME(s.RG[1], 0.9375);
  EXPECT_SAME(s.S[2], 6.25);

  routeFlows(s, 2);
  EXPECT_TRUE(std::isfinite(totalFlow(s, 0)));
  EXPECT_TRUE(std::isfinite(totalFlow(s, 1)));
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
