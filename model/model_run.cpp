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

ModelRun::ModelRun(const Parameters& par, const SnowParameters& snow,
                   const Catchment& catchment)
    : ModelRun(par, catchment) {
  state_.setSnowParameters(0, snow);
  snow_ = true;
}

ModelRun::ModelRun(const Parameters& par, const SnowParameters& snow,
                   const CarriedState& carried, const Catchment& catchment)
    : ModelRun(par, carried, catchment) {
  state_.setSnowParameters(0, snow);
  snow_ = true;
}

double ModelRun::advance(double P, double E0) {
  advanceLanes(state_, P, E0);
  return totalFlow(state_);
}

double ModelRun::advance(const StepForcing& forcing) {
  advanceLanes(state_, forcing);
  return totalFlow(state_);
}

// The compiled loop over the steps of run, once its air is checked against
// its snow routine.
void advanceRun(ModelRun& run, const double* P, const double* E0,
                const AirTemperature& air, std::size_t n,
                const ModelSeries& out) {
  if (run.hasSnow() && !air.T) {
    throw std::logic_error(
        "runModel: a run with snow needs the air temperature of its steps");
  }
  if (!run.hasSnow() && air.T) {
    throw std::logic_error(
        "runModel: air temperature given to a run without snow");
  }
  advanceLanes(run.state_, P, E0, air, n, out);
}

void runModel(const Parameters& par, const double* P, const double* E0,
              std::size_t n, const ModelSeries& out,
              const Catchment& catchment) {
  ModelState state = initialState(par, catchment);
  advanceLanes(state, P, E0, AirTemperature{}, n, out);
}

void runModel(ModelRun& run, const double* P, const double* E0, std::size_t n,
              const ModelSeries& out) {
  advanceRun(run, P, E0, AirTemperature{}, n, out);
}

void runModel(ModelRun& run, const double* P, const double* E0,
              const AirTemperature& air, std::size_t n,
              const ModelSeries& out) {
  advanceRun(run, P, E0, air, n, out);
}

void runModel(const Parameters& par, const SnowRun& snow, const double* P,
              const double* E0, std::size_t n, const ModelSeries& out,
              const Catchment& catchment) {
  ModelRun run(par, snow.par, catchment);
  runModel(run, P, E0, snow.air, n, out);
}

}  // namespace tamru
