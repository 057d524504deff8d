#include "model/model_state.h"

namespace tamru {

const Catchment& builtInCatchment() {
  static const Catchment catchment;
  return catchment;
}

}  // namespace tamru
