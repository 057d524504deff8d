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

ModelState initialState(const Parameters& par, const Catchment& catchment) {
  ModelState state(checkedCatchment(catchment));
  state.setParameters(0, par);
  deriveInitialState(state);
  return state;
}

ModelRun::ModelRun(const Parameters& par, const Catchment& catchment)
    : state_(initialState(par, catchment)) {}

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
  ModelState state = initialState(par, catchment);
  advanceLanes(state, P, E0, n, out);
}

void runModel(ModelRun& run, const double* P, const double* E0, std::size_t n,
              const ModelSeries& out) {
  advanceLanes(run.state_, P, E0, n, out);
}

}  // namespace tamru
