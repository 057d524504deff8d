#include "model/model_batch.h"

#include "model/flow_routing.h"
#include "model/model_run.h"
#include "model/model_step.h"

namespace tamru {

ModelBatch::ModelBatch(const Parameters* sets, std::size_t count,
                       const Catchment& catchment) {
  lanes_.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    lanes_.emplace_back(checkedCatchment(catchment));
    lanes_.back().par = sets[k];
    deriveInitialState(lanes_.back());
  }
}

void ModelBatch::advance(double P, double E0, double* discharge) {
  advanceLanes(lanes_.data(), lanes_.size(), P, E0);
  for (std::size_t k = 0; k < lanes_.size(); ++k) {
    discharge[k] = totalFlow(lanes_[k]);
  }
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
  std::size_t first = 0;
  double step[batchLanes];
  for (const std::size_t size : batchGroups(count)) {
    ModelBatch batch(sets + first, size, catchment);
    for (std::size_t i = 0; i < n; ++i) {
      batch.advance(P[i], E0[i], step);
      for (std::size_t k = 0; k < size; ++k) {
        discharge[first + k][i] = step[k];
      }
    }
    first += size;
  }
}

}  // namespace tamru
