#include "model/model_batch.h"

#include "model/flow_routing.h"
#include "model/model_run.h"

namespace tamru {

namespace {

// A block of size sets (with their snow sets, when not null); its spare
// lanes repeat the first set.
BatchState blockOf(const Parameters* sets, const SnowParameters* snowSets,
                   std::size_t size, const Catchment& catchment) {
  BatchState block(checkedCatchment(catchment), size);
  for (std::size_t k = 0; k < batchLanes; ++k) {
    block.setParameters(k, sets[k < size ? k : 0]);
    if (snowSets) block.setSnowParameters(k, snowSets[k < size ? k : 0]);
  }
  deriveInitialState(block);
  return block;
}

}  // namespace

ModelBatch::ModelBatch(const Parameters* sets, std::size_t count,
                       const Catchment& catchment)
    : ModelBatch(sets, nullptr, count, catchment) {}

ModelBatch::ModelBatch(const Parameters* sets,
                       const SnowParameters* snowSets, std::size_t count,
                       const Catchment& catchment) {
  std::size_t first = 0;
  for (const std::size_t size : batchGroups(count)) {
    blocks_.push_back(blockOf(sets + first,
                              snowSets ? snowSets + first : nullptr, size,
                              catchment));
    for (std::size_t k = 0; k < size; ++k) {
      lanes_.emplace_back(blocks_.size() - 1, k);
    }
    first += size;
  }
}

void ModelBatch::advance(double P, double E0, double* discharge) {
  advance(StepForcing{P, E0}, discharge);
}

void ModelBatch::advance(const StepForcing& forcing, double* discharge) {
  for (BatchState& block : blocks_) advanceLanes(block, forcing);
  for (std::size_t k = 0; k < lanes_.size(); ++k) {
    discharge[k] = totalFlow(blocks_[lanes_[k].first], lanes_[k].second);
  }
}

double ModelBatch::value(std::size_t k,
                         BatchState::Values BatchState::*variable) const {
  return (blocks_[lanes_[k].first].*variable)[lanes_[k].second];
}

std::vector<std::size_t> batchGroups(std::size_t count) {
  const std::size_t groups = (count + batchLanes - 1) / batchLanes;
  std::vector<std::size_t> sizes;
  for (std::size_t g = 0; g < groups; ++g) {
    // The first count % groups groups take one run more.
    sizes.push_back(count / groups + (g < count % groups ? 1 : 0));
  }
  return sizes;
}

void runModels(const Parameters* sets, std::size_t count, const double* P,
               const double* E0, std::size_t n, double* const* discharge,
               const Catchment& catchment) {
  runModels(sets, nullptr, AirTemperature{}, count, P, E0, n, discharge,
            catchment);
}

void runModels(const Parameters* sets, const SnowParameters* snowSets,
               const AirTemperature& air, std::size_t count, const double* P,
               const double* E0, std::size_t n, double* const* discharge,
               const Catchment& catchment) {
  std::size_t first = 0;
  for (const std::size_t size : batchGroups(count)) {
    BatchState block = blockOf(sets + first,
                               snowSets ? snowSets + first : nullptr, size,
                               catchment);
    for (std::size_t i = 0; i < n; ++i) {
      advanceLanes(block, stepForcing(P, E0, air, i));
      for (std::size_t k = 0; k < size; ++k) {
        discharge[first + k][i] = totalFlow(block, k);
      }
    }
    first += size;
  }
}

}  // namespace tamru
