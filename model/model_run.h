#pragma once
// The one entry that runs the whole model: initial state, runoff generation,
// runoff separation and routing, step by step. It holds only the carried
// state and the routing memory of the unit hydrograph, so memory does not
// grow with the number of steps; no files, no global state, and separate
// runs may go on in separate threads at once.

#include <cstddef>

#include "model/carried_state.h"
#include "model/catchment.h"
#include "model/model_state.h"
#include "model/model_step.h"

namespace tamru {

struct ModelSeries;

// A run fed one step at a time: what the console program uses while it
// reads the forcing file, and what runModel uses over arrays.
class ModelRun {
 public:
  // Keeps a reference to catchment, which must outlive the run.
  explicit ModelRun(const Parameters& par,
                    const Catchment& catchment = builtInCatchment());
  ModelRun(const Parameters& par, Catchment&& catchment) = delete;
  // A run that goes on from carried, in place of the parameters' initial
  // moisture; std::invalid_argument as startFromCarriedState says.
  ModelRun(const Parameters& par, const CarriedState& carried,
           const Catchment& catchment = builtInCatchment());
  ModelRun(const Parameters& par, const CarriedState& carried,
           Catchment&& catchment) = delete;
  // A run with the snow routine before the model, the pack empty at the
  // start.
  ModelRun(const Parameters& par, const SnowParameters& snow,
           const Catchment& catchment = builtInCatchment());
  ModelRun(const Parameters& par, const SnowParameters& snow,
           Catchment&& catchment) = delete;
  // A run with the snow routine that goes on from carried, the pack
  // included.
  ModelRun(const Parameters& par, const SnowParameters& snow,
           const CarriedState& carried,
           const Catchment& catchment = builtInCatchment());
  ModelRun(const Parameters& par, const SnowParameters& snow,
           const CarriedState& carried, Catchment&& catchment) = delete;

  // Runs the next step with its precipitation and pan evaporation (mm) and
  // returns its outlet discharge (m³/s), final once the step is done.
  double advance(double P, double E0);
  // The same with the step's whole forcing (a run with snow).
  double advance(const StepForcing& forcing);

  // The state after the last step: the step's discharges (Qrs, Qrss, Qrg),
  // runoff depths and the storages W and S carried into the next step.
  const ModelState& state() const { return state_; }
  // What the run carries into its next step, with the pack when it has
  // snow.
  CarriedState carried() const { return carriedStateOf(state_, snow_); }
  // Whether the snow routine runs before the model.
  bool hasSnow() const { return snow_; }

 private:
  friend void advanceRun(ModelRun& run, const double* P, const double* E0,
                         const AirTemperature& air, std::size_t n,
                         const ModelSeries& out);

  ModelState state_;
  bool snow_ = false;
};

// catchment, or std::invalid_argument when its unit hydrograph has no
// ordinate.
const Catchment& checkedCatchment(const Catchment& catchment);

// The state of a run with par before its first step; keeps a reference to
// catchment, checked as checkedCatchment does.
ModelState initialState(const Parameters& par, const Catchment& catchment);
ModelState initialState(const Parameters& par, Catchment&& catchment) = delete;

// Series a run may fill, each null or room for n values.
struct ModelSeries {
  double* discharge = nullptr;        // outlet discharge (m³/s)
  double* surfaceFlow = nullptr;      // routed surface and impervious (m³/s)
  double* interflow = nullptr;        // routed interflow (m³/s)
  double* groundwaterFlow = nullptr;  // routed groundwater (m³/s)
  double* tensionWater = nullptr;     // total tension water after the step (mm)
  double* freeWater = nullptr;        // free water after the step (mm)
  // The model's evaporation demand on the store (mm).
  double* potentialEvaporation = nullptr;
  // Filled by a run with snow only.
  double* snowpack = nullptr;  // solid and liquid water of the pack (mm)
  double* rainfall = nullptr;  // the precipitation that falls as rain (mm)
  double* snowfall = nullptr;  // snowfall after its correction (mm)
  double* melt = nullptr;      // melt of the step (mm)
};

// The air temperature T[i] (°C) of each step and, when the dates are
// known, its seasonal sine season[i] (seasonalMeltSine; null: 0).
struct AirTemperature {
  const double* T = nullptr;
  const double* season = nullptr;
};

// The snow routine of a run: its parameters and the air it reads.
struct SnowRun {
  SnowParameters par;
  AirTemperature air;
};

// The forcing of step i, through the snow routine when air.T is set.
inline StepForcing stepForcing(const double* P, const double* E0,
                               const AirTemperature& air, std::size_t i) {
  StepForcing f{P[i], E0[i]};
  if (air.T) {
    f.snow = true;
    f.T = air.T[i];
    f.season = air.season ? air.season[i] : 0;
  }
  return f;
}

// Runs n steps with precipitation P[i] and pan evaporation E0[i] and fills
// the series asked for.
void runModel(const Parameters& par, const double* P, const double* E0,
              std::size_t n, const ModelSeries& out,
              const Catchment& catchment = builtInCatchment());
// The same for n more steps of run, which has no snow routine; a run with
// one needs the air (std::logic_error, a programming error).
void runModel(ModelRun& run, const double* P, const double* E0, std::size_t n,
              const ModelSeries& out);
// The same for n more steps of a run with snow, in the air air; with
// std::logic_error when air.T is not set or run has no snow routine.
void runModel(ModelRun& run, const double* P, const double* E0,
              const AirTemperature& air, std::size_t n,
              const ModelSeries& out);
// The same with the snow routine before the model.
void runModel(const Parameters& par, const SnowRun& snow, const double* P,
              const double* E0, std::size_t n, const ModelSeries& out,
              const Catchment& catchment = builtInCatchment());

}  // namespace tamru
