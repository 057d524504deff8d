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

StepForcing stepForcing(const double* P, const double* E0,
                        const AirTemperature& air, std::size_t i) {
  StepForcing f{P[i], E0[i]};
  if (air.T) {
    f.snow = true;
    f.T = air.T[i];
    f.season = air.season ? air.season[i] : 0;
  }
  return f;
}

namespace {

void runSteps(ModelRun& run, const double* P, const double* E0,
              const AirTemperature& air, std::size_t n,
              const ModelSeries& out) {
  const ModelState& s = run.state();
  for (std::size_t i = 0; i < n; ++i) {
    const double Q = run.advance(stepForcing(P, E0, air, i));
    if (out.discharge) out.discharge[i] = Q;
    if (out.surfaceFlow) out.surfaceFlow[i] = s.Qrs;
    if (out.interflow) out.interflow[i] = s.Qrss;
    if (out.groundwaterFlow) out.groundwaterFlow[i] = s.Qrg;
    if (out.tensionWater) out.tensionWater[i] = s.W;
    if (out.freeWater) out.freeWater[i] = s.S;
    if (out.snowpack) out.snowpack[i] = s.snowSolid + s.snowLiquid;
    if (out.snowfall) out.snowfall[i] = s.snowfall;
    if (out.melt) out.melt[i] = s.melt;
  }
}

}  // namespace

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

void runModel(ModelRun& run, const double* P, const double* E0,
              const AirTemperature& air, std::size_t n,
              const ModelSeries& out) {
  runSteps(run, P, E0, air, n, out);
}

void runModel(const Parameters& par, const SnowRun& snow, const double* P,
              const double* E0, std::size_t n, const ModelSeries& out,
              const Catchment& catchment) {
  ModelRun run(par, snow.par, catchment);
  runSteps(run, P, E0, snow.air, n, out);
}

}  // namespace tamru
