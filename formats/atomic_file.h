#pragma once
// Files that are either whole or not there: written beside their place
// under a temporary name, then renamed over it, so that an interruption or a
// full disk never leaves half a file where a whole one was.

#include <string>

namespace tamru {

// Writes text to path that way. A symbolic link is followed and its target
// replaced; an existing file keeps its permissions. A character device
// (/dev/null, a terminal) or a FIFO is written straight through; a
// directory, a disk or a socket is refused (EISDIR, EINVAL). Returns false, with errno set, on failure: the old file, if any,
// then stays as it was and no temporary file is left.
bool writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace tamru
