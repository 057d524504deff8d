#include "core/searches/checkpoint_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamru {
namespace fit {

namespace {

// Room for a process id and its line break.
constexpr std::size_t pidRoom = 24;

}  // namespace

std::string checkpointLockPath(const std::string& checkpoint) {
  return checkpoint + ".lock";
}

CheckpointLock::CheckpointLock(const std::string& checkpoint)
    : checkpoint_(checkpoint), path_(checkpointLockPath(checkpoint)) {
  // A lock file removed by its holder between our open and our lock is
  // no longer the lock: take the new one.
  for (;;) {
    file_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file_ < 0) {
      throw CheckpointLockError(path_ + ": cannot make the checkpoint's lock: " +
                                std::strerror(errno));
    }
    if (flock(file_, LOCK_EX | LOCK_NB) != 0) {
      const std::string by = holder();
      close(file_);
      throw CheckpointLockError(checkpoint_ +
                                ": another search is writing this "
                                "checkpoint: " + by);
    }
    if (lockFileStillThere()) break;
    close(file_);
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(file_, 0) != 0 ||
      pwrite(file_, pid.data(), pid.size(), 0) !=
          static_cast<ssize_t>(pid.size())) {
    const int error = errno;
    close(file_);
    throw CheckpointLockError(path_ + ": cannot write the checkpoint's lock: " +
                              std::strerror(error));
  }
}

CheckpointLock::~CheckpointLock() {
  unlink(path_.c_str());
  close(file_);
}

bool CheckpointLock::lockFileStillThere() const {
  struct stat opened, named;
  return fstat(file_, &opened) == 0 && stat(path_.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// "process 1234", as the holder wrote it in the lock file.
std::string CheckpointLock::holder() const {
  char text[pidRoom] = {};
  const ssize_t size = pread(file_, text, sizeof text - 1, 0);
  std::string pid(text, size > 0 ? static_cast<std::size_t>(size) : 0);
  pid = pid.substr(0, pid.find('\n'));
  if (pid.empty() ||
      pid.find_first_not_of("0123456789") != std::string::npos) {
    return "a process that has not written its id yet in " + path_;
  }
  return "process " + pid + " holds its lock " + path_;
}

}  // namespace fit
}  // namespace tamru
