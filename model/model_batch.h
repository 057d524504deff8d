#pragma once
// Many parameter sets run side by side over one forcing in one thread. A
// step of one run is a chain of dependent operations whose powers each
// wait for the last; the runs of a batch are independent chains, so their
// powers overlap, and the arithmetic between the powers runs on the vector
// units, one lane per run. A step of a batch costs much less than a step of
// each run alone. Every run gives the bits runModel gives for its set: the
// runs go through the same phases, with the same powers, as a single run.

#include <cstddef>
#include <utility>
#include <vector>

#include "model/catchment.h"
#include "model/model_run.h"
#include "model/model_state.h"
#include "model/model_step.h"

namespace tamru {

// Runs fed one step at a time, one lane per parameter set, in blocks of at
// most batchLanes (batchGroups).
class ModelBatch {
 public:
  // Keeps a reference to catchment, which must outlive the batch.
  ModelBatch(const Parameters* sets, std::size_t count,
             const Catchment& catchment = builtInCatchment());
  ModelBatch(const Parameters* sets, std::size_t count,
             Catchment&& catchment) = delete;
  // Runs with the snow routine: snowSets[k] is set k's, the packs empty at
  // the start.
  ModelBatch(const Parameters* sets, const SnowParameters* snowSets,
             std::size_t count,
             const Catchment& catchment = builtInCatchment());
  ModelBatch(const Parameters* sets, const SnowParameters* snowSets,
             std::size_t count, Catchment&& catchment) = delete;

  std::size_t size() const { return lanes_.size(); }

  // Runs the next step with its precipitation and pan evaporation (mm) for
  // every set and writes set k's outlet discharge (m³/s) to discharge[k].
  void advance(double P, double E0, double* discharge);
  // The same with the step's whole forcing (runs with snow).
  void advance(const StepForcing& forcing, double* discharge);

  // Set k's value of a state variable after the last step, such as
  // value(k, &BatchState::W).
  double value(std::size_t k,
               BatchState::Values BatchState::*variable) const;

 private:
  std::vector<BatchState> blocks_;
  // The block and lane of each set.
  std::vector<std::pair<std::size_t, std::size_t>> lanes_;
};

// Runs n steps with precipitation P[i] and pan evaporation E0[i] for each of
// count parameter sets, at most batchLanes at a time, and writes set k's
// discharge of step i to discharge[k][i].
void runModels(const Parameters* sets, std::size_t count, const double* P,
               const double* E0, std::size_t n, double* const* discharge,
               const Catchment& catchment = builtInCatchment());
// The same with the snow routine before the model: snowSets[k] is set k's,
// air the air temperature of every step (model/model_run.h).
void runModels(const Parameters* sets, const SnowParameters* snowSets,
               const AirTemperature& air, std::size_t count, const double* P,
               const double* E0, std::size_t n, double* const* discharge,
               const Catchment& catchment = builtInCatchment());

// Splits count runs into the fewest groups of at most batchLanes, as even
// as they can be (13 runs: 7 and 6); the sizes of the groups in order.
std::vector<std::size_t> batchGroups(std::size_t count);

}  // namespace tamru
