#include "fit/checkpoint_option.h"

#include "core/searches/checkpoint_lock.h"
#include "fit/fit_inputs.h"

namespace tamru {
namespace fit {

std::vector<NamedFile> checkpointOutputs(const std::string& checkpoint) {
  if (checkpoint.empty()) return {};
  return {{"--checkpoint", checkpoint},
          {"the checkpoint journal", checkpointJournalPath(checkpoint)},
          {"the checkpoint lock", checkpointLockPath(checkpoint)}};
}

std::optional<int> openCheckpoint(const std::string& checkpoint, bool resume,
                                  const SearchSettings& limits,
                                  std::size_t dimension,
                                  std::optional<CheckpointFile>& file,
                                  Checkpoint& resumeFrom) {
  if (resume && checkpoint.empty()) {
    return usageError("--resume needs --checkpoint FILE");
  }
  if (checkpoint.empty()) return std::nullopt;
  try {
    file.emplace(checkpoint);
    if (resume) resumeFrom = file->read(limits, dimension);
  } catch (const std::runtime_error& error) {  // the lock, the reading
    return usageError(error.what());
  }
  return std::nullopt;
}

}  // namespace fit
}  // namespace tamru
