#include "core/jobs/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "formats/same_file.h"

namespace tamru {
namespace fit {

namespace {

// Writing twice to /dev/null or a terminal destroys nothing.
bool characterDevice(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

std::optional<std::string> clashWith(const NamedFile& output,
                                     const std::vector<NamedFile>& others,
                                     std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!others[k].path.empty() && sameFile(output.path, others[k].path)) {
      return output.role + " " + output.path + " is the same file as " +
             others[k].role + " " + others[k].path +
             ": it would be overwritten";
    }
  }
  return std::nullopt;
}

// The folder a file is made in, "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why nothing can be made in `folder` for the output: it does not exist,
// or cannot be written.
std::optional<std::string> whyFolderUnwritable(const NamedFile& output,
                                               const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return output.role + " " + output.path + ": the folder " + folder +
           " does not exist";
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return output.role + " " + output.path + ": the folder " + folder +
           " cannot be written";
  }
  return std::nullopt;
}

std::optional<std::string> whyUnwritable(const NamedFile& output) {
  const std::string target = linkTarget(output.path);
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      return output.role + " " + output.path + " is a folder: give a file";
    }
    if (!S_ISREG(status.st_mode)) return std::nullopt;  // a device, a FIFO
  }
  return whyFolderUnwritable(output, folderOf(target));
}

// "results/" is the folder results: its parent is the folder above.
std::string withoutTrailingSlashes(const std::string& path) {
  const std::size_t end = path.find_last_not_of('/');
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

}  // namespace

std::optional<std::string> unwritableOutput(
    const std::vector<NamedFile>& outputs) {
  for (const NamedFile& output : outputs) {
    if (output.path.empty()) continue;
    if (auto why = whyUnwritable(output)) return why;
  }
  return std::nullopt;
}

std::optional<std::string> unwritableFolder(const NamedFile& folder) {
  if (folder.path.empty()) return std::nullopt;
  const std::string target = linkTarget(withoutTrailingSlashes(folder.path));
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) {
    return whyFolderUnwritable(folder, folderOf(target));
  }
  if (!S_ISDIR(status.st_mode)) {
    return folder.role + " " + folder.path +
           " is a file, not a folder: give the results folder";
  }
  return whyFolderUnwritable(folder, target);
}

std::optional<std::string> outputClash(const std::vector<NamedFile>& inputs,
                                       const std::vector<NamedFile>& outputs) {
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (outputs[k].path.empty() || characterDevice(outputs[k].path)) {
      continue;
    }
    if (auto clash = clashWith(outputs[k], inputs, inputs.size())) {
      return clash;
    }
    if (auto clash = clashWith(outputs[k], outputs, k)) {
      return clash;
    }
  }
  return std::nullopt;
}

}  // namespace fit
}  // namespace tamru
