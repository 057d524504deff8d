#include "core/jobs/output_files.h"

#include <sys/stat.h>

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

}  // namespace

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
