#include "model/model_run.h"

#include <stdexcept>

#include "model/flow_routing.h"
#include "model/model_step.h"

namespace tamru {

const Catchment& checkedCatchment(const Catchment& catchment) {
  if (catchment.unitHydrograph.empty()) {
    throw std::invalid_argument("the unit hydrograph has no ordinate");
  }
  return catchment;
}

ModelRun::ModelRun(const Parameters& par, const Catchment& catchment)
    : state_(checkedCatchment(catchment)) {
  state_.setParameters(0, par);
  deriveInitialState(state_);
}

ModelRun::ModelRun(const Parameters& par, const CarriedState& carried,
                   const Catchment& catchment)
    : state_(checkedCatchment(catchment)) {
  state_.setParameters(0, par);
  startFromCarriedState(state_, carried);
}

double ModelRun::advance(double P, double E0) {
  advanceLanes(state_, P, E0);
  return totalFlow(state_);
}

void runModel(const Parameters& par, const double* P, const double* E0,
              std::size_t n, const ModelSeries& out,
              const Catchment& catchment) {
  ModelRun run(par, catchment);
  runModel(run, P, E0, n, out);
}

void runModel(ModelRun& run, const double* P, const double* E0, std::size_t n,
              const ModelSeries& out) {
  const ModelState& s = run.state();
  for (std::size_t i = 0; i < n; ++i) {
    const double Q = run.advance(P[i], E0[i]);
    if (out.discharge) out.discharge[i] = Q;
    if (out.surfaceFlow) out.surfaceFlow[i] = s.Qrs;
    if (out.interflow) out.interflow[i] = s.Qrss;
    if (out.groundwaterFlow) out.groundwaterFlow[i] = s.Qrg;
    if (out.tensionWater) out.tensionWater[i] = s.W;
    if (out.freeWater) out.freeWater[i] = s.S;
  }
}

}  // namespace tamru
