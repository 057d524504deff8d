#pragma once
// A search checkpoint on disk, as every door keeps it: the state at PATH,
// replaced whole by each write; the journal at PATH.journal, cut to the
// length the last state counts and appended, on disk before the state
// that counts its rows; and the lock at PATH.lock, held from the start of
// the search to its end (see checkpoint_lock.h).
//
// Writes come at most once a second: the updates in between wait in memory
// (their journal rows joined), so that a search of fast loops does not spend
// its time waiting for the disk. The first update and the last (flush) are
// always written.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/searches/checkpoint_lock.h"
#include "core/searches/search.h"

namespace tamru {
namespace fit {

std::string checkpointJournalPath(const std::string& checkpoint);

// A checkpoint that cannot be read: "PATH: cannot resume: why".
struct CheckpointReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CheckpointFile {
 public:
  // Takes the checkpoint's lock; throws CheckpointLockError when another
  // search holds it or it cannot be made.
  explicit CheckpointFile(std::string path);

  // The state and the journal of a search of these settings and dimension,
  // each refused beyond its largest size; a journal that is not there is
  // empty (the state says whether it should be). Throws CheckpointReadError.
  Checkpoint read(const SearchSettings& settings,
                  std::size_t dimension) const;

  // Nothing, or why a file could not be written: "PATH: cannot write the
  // checkpoint: reason".
  std::optional<std::string> update(const CheckpointUpdate& update);
  std::optional<std::string> flush();

 private:
  std::string path_;
  CheckpointLock lock_;
  std::string state_;
  std::uint64_t journalKept_ = 0;
  std::string journalRows_;
  bool pending_ = false;
  bool written_ = false;
  std::chrono::steady_clock::time_point lastWrite_;
};

}  // namespace fit
}  // namespace tamru
