#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "formats/same_file.h"

namespace tamru {

namespace {

bool writeAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t got =
        write(descriptor, text.data() + written, text.size() - written);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(got);
  }
  return true;
}

// Closes descriptor; false, with errno of the first failure, when ok was
// already false or the close fails.
bool closeAfter(int descriptor, bool ok) {
  const int error = errno;
  if (close(descriptor) != 0 && ok) {
    return false;
  }
  errno = error;
  return ok;
}

bool writeThrough(const std::string& path, const std::string& text) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  return closeAfter(descriptor, writeAll(descriptor, text));
}

// A name beside path that no file has yet, created with the permissions a
// new file gets (0666 less the umask) or, when given, those of the file
// it replaces.
int createTemporary(const std::string& path, const struct stat* existing,
                    std::string& temporary) {
  for (unsigned attempt = 0;; ++attempt) {
    temporary = path + ".partial-" + std::to_string(getpid()) + "-" +
                std::to_string(attempt);
    const int descriptor =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) {
      if (descriptor >= 0 && existing &&
          fchmod(descriptor, existing->st_mode & 07777) != 0) {
        closeAfter(descriptor, false);
        unlink(temporary.c_str());
        return -1;
      }
      return descriptor;
    }
  }
}

bool replaceRegularFile(const std::string& path, const std::string& text,
                        const struct stat* existing) {
  std::string temporary;
  const int descriptor = createTemporary(path, existing, temporary);
  if (descriptor < 0) {
    return false;
  }
  const bool written = closeAfter(
      descriptor, writeAll(descriptor, text) && fsync(descriptor) == 0);
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  }
  const int error = errno;
  unlink(temporary.c_str());
  errno = error;
  return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& text) {
  const std::string target = linkTarget(path);
  struct stat existing {};
  if (stat(target.c_str(), &existing) != 0) {
    return errno == ENOENT && replaceRegularFile(target, text, nullptr);
  }
  if (S_ISREG(existing.st_mode)) {
    return replaceRegularFile(target, text, &existing);
  }
  if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
    return writeThrough(target, text);
  }
  errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
  return false;
}

}  // namespace tamru
