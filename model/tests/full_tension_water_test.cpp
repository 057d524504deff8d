// Full tension-water layers whose total comes out one unit in the last place
// above the tension capacity, followed by a dry step: the runoff share must
// stay a number, or the reservoirs would carry a NaN into every later flow.

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_run.h"
#include "model/tests/model_test_support.h"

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
  ModelRun run(s.parameters(0));

  // Two steps without rain or evaporation: the layers stay full.
  EXPECT_TRUE(std::isfinite(run.advance(0, 0)));
  const double fullLayers = run.state().W;
  ASSERT_LT(1 - fullLayers / run.state().tensionCapacity, 0);
  EXPECT_TRUE(std::isfinite(run.advance(0, 0)));

  const ModelState& second = run.state();
  ASSERT_SAME(second.netRainfall, 0.0);
  EXPECT_SAME(second.R, (0 + fullLayers) - second.tensionCapacity);
  EXPECT_SAME(second.FR, 0.75);
  // S: 16, then 10 after the first dry step.
  EXPECT_SAME(second.RSS, 1.875);
  EXPECT_SAME(second.RG, 0.9375);
  EXPECT_SAME(second.S, 6.25);
}

}  // namespace
}  // namespace model_test
}  // namespace tamru
