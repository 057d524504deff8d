#pragma once
// The --checkpoint and --resume options that calibrate and sample share:
// the files beside the checkpoint, and the checkpoint taken and read.

#include <optional>
#include <string>
#include <vector>

#include "core/jobs/output_files.h"
#include "core/searches/checkpoint_file.h"

namespace tamru {
namespace fit {

// The checkpoint, its journal and its lock, as outputs (none without a
// checkpoint).
std::vector<NamedFile> checkpointOutputs(const std::string& checkpoint);

// Takes the checkpoint's lock and, with resume, reads it (within the
// sizes of a search of limits over dimension values) into resumeFrom;
// returns an exit status when --resume lacks --checkpoint, another search
// holds the lock or the checkpoint cannot be read. Nothing happens without
// a checkpoint.
std::optional<int> openCheckpoint(const std::string& checkpoint, bool resume,
                                  const SearchSettings& limits,
                                  std::size_t dimension,
                                  std::optional<CheckpointFile>& file,
                                  Checkpoint& resumeFrom);

}  // namespace fit
}  // namespace tamru
