#pragma once
// Whether two names lead to one file, so that no output is written over an
// input or over another output.

#include <string>

namespace tamru {

// The path that path's chain of symbolic links ends at (path itself when it
// is no link); the target of a dangling link too, where a write creates the
// file.
std::string linkTarget(const std::string& path);

// The same file: the same device and inode when both exist, else the same
// place once links are followed.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tamru
