#include "fit/program/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tamru {
namespace fit {

bool replaceFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".partial";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
            std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  int error = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  }
  if (ok) {
    error = errno;
  }
  std::remove(temporary.c_str());
  errno = error;
  return false;
}

}  // namespace fit
}  // namespace tamru
