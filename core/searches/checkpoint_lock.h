#pragma once
// The lock of a checkpoint: two searches writing one checkpoint would each
// replace the other's state and both lose it. The search that writes a
// checkpoint holds an advisory lock (flock) on a file beside it,
// PATH.lock, which holds its process id; the system releases the lock when
// the process ends, even by a crash, so a lock is never left held by a
// search that is gone. The checkpoint itself cannot carry the lock: each
// write replaces it by a rename.

#include <stdexcept>
#include <string>

namespace tamru {
namespace fit {

// The lock could not be taken: another process holds it, or its file
// cannot be made. The message names the checkpoint, and the holder's
// process id.
struct CheckpointLockError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string checkpointLockPath(const std::string& checkpoint);

class CheckpointLock {
 public:
  // Takes the lock at once or throws CheckpointLockError; it never waits.
  explicit CheckpointLock(const std::string& checkpoint);
  // Removes the lock file, then lets go of the lock.
  ~CheckpointLock();
  CheckpointLock(const CheckpointLock&) = delete;
  CheckpointLock& operator=(const CheckpointLock&) = delete;

 private:
  bool lockFileStillThere() const;
  std::string holder() const;

  std::string checkpoint_;
  std::string path_;
  int file_ = -1;
};

}  // namespace fit
}  // namespace tamru
