#pragma once
// The files a request reads and writes, checked before any work: no output
// may be written over an input or over another output.

#include <optional>
#include <string>
#include <vector>

namespace tamru {
namespace fit {

struct NamedFile {
  std::string role;  // "the forcing", "--trace"
  std::string path;  // empty: none
};

// The first output that is the same file as an input or an earlier output
// (see sameFile), as a message naming both; nothing when every output has
// a place of its own.
std::optional<std::string> outputClash(const std::vector<NamedFile>& inputs,
                                       const std::vector<NamedFile>& outputs);

// The first output that cannot be written where it is asked for, as a
// message naming it: a folder, or a file in a folder that does not exist
// or is not writable (links followed). Found before any work, not after a
// long search; a device (/dev/null) is written straight through.
std::optional<std::string> unwritableOutput(
    const std::vector<NamedFile>& outputs);

// Why a results folder (made when missing, its own files written inside
// it) cannot be, as a message naming it: a file or device in its place, a
// folder that cannot be written, or a parent folder that does not exist or
// cannot be written (links followed). Nothing when it can be, or for none.
std::optional<std::string> unwritableFolder(const NamedFile& folder);

}  // namespace fit
}  // namespace tamru
