#include "core/jobs/saved_state.h"

#include <cmath>

#include "core/jobs/fingerprint.h"
#include "core/jobs/request_checks.h"
#include "core/tables/state_table.h"
#include "formats/time_point.h"

namespace tamru {
namespace fit {

namespace {

// The state's time when only it is dated, so that a state saved from a
// dated forcing keeps its dates through an undated one.
std::optional<WrittenTime> timeOfFirstStep(
    const std::optional<SavedState>& start,
    const std::optional<WrittenTime>& firstTime) {
  if (firstTime || !start) {
    return firstTime;
  }
  return start->continuesAt;
}

// An entry of the routing memory only ever gains terms added to +0, so no
// run leaves -0 there; a step without surface runoff leaves the entries as
// they are on that account, which -0 would make differ from adding +0.
void checkRoutingMemory(const CarriedState& carried,
                        const Catchment& catchment) {
  const std::string memoryName = routingMemoryRow().name;
  const std::size_t length = carried.surfaceResponse.size();
  const std::size_t ordinates = catchment.unitHydrograph.size();
  if (length != ordinates) {
    throw RequestError("the initial state's " + memoryName + " holds " +
                       std::to_string(length) +
                       " values, but the catchment's unit hydrograph has " +
                       std::to_string(ordinates) + " ordinates");
  }
  for (std::size_t j = 0; j < length; ++j) {
    const double value = carried.surfaceResponse[j];
    if (value == 0 && std::signbit(value)) {
      throw RequestError("the initial state's " + memoryName +
                         " value " + std::to_string(j + 1) +
                         " is -0, which no run leaves there");
    }
  }
}

// The pack goes with the snow routine: a run without it would drop the
// pack's water, and a run with it would start from an empty pack instead
// of the one the state was saved with.
void checkSnowpack(const CarriedState& carried, bool snow) {
  if (carried.snowpack && !snow) {
    throw RequestError(
        "the initial state holds a snowpack, but this run has no snow "
        "routine: give it the air temperature and the snow parameters the "
        "state was saved with");
  }
  if (!carried.snowpack && snow) {
    throw RequestError(
        "the initial state holds no snowpack, but this run has the snow "
        "routine: go on from a state saved by a run with snow");
  }
}

void checkFingerprint(const char* what, const std::string& saved,
                      const std::string& now) {
  if (saved != now) {
    throw RequestError(std::string("the initial state was saved with ") +
                       what + " (fingerprint " + saved + ", this run's " +
                       now + ")");
  }
}

}  // namespace

SavedState stateAfter(const CarriedState& carried, const Parameters& parameters,
                      const std::optional<SnowParameters>& snow,
                      const Catchment& catchment,
                      const std::optional<SavedState>& start,
                      std::uint64_t steps,
                      const std::optional<WrittenTime>& firstTime) {
  SavedState state;
  state.carried = carried;
  state.steps = (start ? start->steps : 0) + steps;
  state.continuesAt = timeOfFirstStep(start, firstTime);
  if (state.continuesAt) {
    state.continuesAt->time += stepLength * static_cast<long long>(steps);
  }
  state.parametersFingerprint = parametersFingerprint(parameters, snow).text();
  state.catchmentFingerprint = catchmentFingerprint(catchment).text();
  return state;
}

void checkStateFits(const SavedState& state, const Parameters& parameters,
                    const std::optional<SnowParameters>& snow,
                    const Catchment& catchment,
                    const std::optional<WrittenTime>& firstTime) {
  checkSnowpack(state.carried, snow.has_value());
  checkFingerprint("other parameters", state.parametersFingerprint,
                   parametersFingerprint(parameters, snow).text());
  checkFingerprint("another catchment", state.catchmentFingerprint,
                   catchmentFingerprint(catchment).text());
  checkRoutingMemory(state.carried, catchment);
  if (state.continuesAt && firstTime &&
      state.continuesAt->time != firstTime->time) {
    throw RequestError("the initial state goes on at " +
                       formatWrittenTime(*state.continuesAt) +
                       ", but the forcing starts at " +
                       formatWrittenTime(*firstTime));
  }
}

}  // namespace fit
}  // namespace tamru
