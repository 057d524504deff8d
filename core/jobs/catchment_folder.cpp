#include "core/jobs/catchment_folder.h"

#include <filesystem>
#include <system_error>

#include "core/jobs/catchment_file.h"

namespace tamru {
namespace fit {

namespace fs = std::filesystem;

namespace {

// The chosen path, else the folder's file when there is an entry of that
// name (optional files), else nothing.
std::string optionalFile(const std::string& folder, const char* name,
                         const std::string& chosen) {
  if (!chosen.empty()) {
    return chosen;
  }
  const std::string path = inFolder(folder, name);
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) ? path : "";
}

std::string requiredFile(const std::string& folder, const char* name,
                         const std::string& chosen) {
  return chosen.empty() ? inFolder(folder, name) : chosen;
}

}  // namespace

std::string inFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : (fs::path(folder) / name).string();
}

FolderFiles folderFiles(const std::string& folder, const FolderFiles& chosen) {
  const FolderFileNames& names = folderFileNames;
  return {requiredFile(folder, names.forcing, chosen.forcing),
          requiredFile(folder, names.parameters, chosen.parameters),
          optionalFile(folder, names.catchment, chosen.catchment),
          optionalFile(folder, names.bounds, chosen.bounds)};
}

Catchment catchmentAt(const std::string& path) {
  return path.empty() ? builtInCatchment() : readCatchmentFile(path);
}

Bounds boundsAt(const std::string& path) {
  return path.empty() ? defaultBounds() : readBoundsFile(path);
}

SamplingBounds samplingBoundsAt(const std::string& path) {
  return path.empty() ? SamplingBounds{} : readSamplingBoundsFile(path);
}

}  // namespace fit
}  // namespace tamru
