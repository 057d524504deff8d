#include "model/model_step.h"

#include "model/flow_routing.h"
#include "model/runoff_generation.h"
#include "model/runoff_separation.h"

namespace tamru {

namespace {

template <class Phase>
void forEachLane(ModelState* lanes, std::size_t count, Phase phase) {
  for (std::size_t k = 0; k < count; ++k) {
    phase(lanes[k]);
  }
}

// Every lane's power is independent of the others', so the calls overlap.
void computeAskedPowers(ModelState* lanes, std::size_t count) {
  forEachLane(lanes, count, computeAskedPower);
}

void startStep(ModelState& s, double P, double E0) {
  s.P = P;
  s.E0 = E0;
  startRunoffGeneration(s);
}

void finishGenerationStartSeparation(ModelState& s) {
  finishRunoffGeneration(s);
  startRunoffSeparation(s);
}

void finishStep(ModelState& s) {
  finishRunoffSeparation(s);
  routeStep(s);
  s.W = s.nextW;
  s.S = s.nextS;
}

}  // namespace

void advanceLanes(ModelState* lanes, std::size_t count, double P, double E0) {
  forEachLane(lanes, count, [P, E0](ModelState& s) { startStep(s, P, E0); });
  computeAskedPowers(lanes, count);
  forEachLane(lanes, count, continueRunoffGeneration);
  computeAskedPowers(lanes, count);
  forEachLane(lanes, count, finishGenerationStartSeparation);
  computeAskedPowers(lanes, count);
  forEachLane(lanes, count, continueRunoffSeparation);
  computeAskedPowers(lanes, count);
  forEachLane(lanes, count, finishStep);
}

}  // namespace tamru
