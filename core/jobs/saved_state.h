#pragma once
// A run's state saved to go on from later: what the model carries into the
// next step, with what tells whether another run may go on from it (the
// fingerprints of its parameters and catchment, and when the forcing is
// dated, the time of the step it goes on with). Its text is the state file
// (core/jobs/state_file.h).

#include <cstdint>
#include <optional>
#include <string>

#include "formats/hourly_time.h"
#include "model/carried_state.h"
#include "model/catchment.h"
#include "model/model_state.h"

namespace tamru {
namespace fit {

struct SavedState {
  CarriedState carried;
  // Steps run since the parameters' initial moisture, over every run that
  // went on from the one before.
  std::uint64_t steps = 0;
  // The time of the step after the last, as the forcing wrote its times;
  // none when the steps had no dates.
  std::optional<WrittenTime> continuesAt;
  std::string parametersFingerprint;  // "fnv1a64:…"
  std::string catchmentFingerprint;
};

// The state of a run of parameters (with the snow routine's when it has
// snow) on catchment that went on from start
// (none: from the parameters' initial moisture), ran `steps` steps and
// carries carried. Its steps are dated from firstTime, the time of the
// forcing's first step, or else from the time start goes on at; without
// either they are undated.
SavedState stateAfter(const CarriedState& carried, const Parameters& parameters,
                      const std::optional<SnowParameters>& snow,
                      const Catchment& catchment,
                      const std::optional<SavedState>& start,
                      std::uint64_t steps,
                      const std::optional<WrittenTime>& firstTime);

// Whether a run of parameters (with snow's when it has the snow routine)
// on catchment, whose forcing starts at firstTime (none: undated), may go
// on from state: RequestError naming what differs (a pack held or not,
// the parameters, the catchment, the time it goes on at when both are
// dated), or the routing memory that no run of the catchment leaves.
void checkStateFits(const SavedState& state, const Parameters& parameters,
                    const std::optional<SnowParameters>& snow,
                    const Catchment& catchment,
                    const std::optional<WrittenTime>& firstTime);

}  // namespace fit
}  // namespace tamru
