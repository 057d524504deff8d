#include "core/searches/checkpoint_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/tables/text_fields.h"
#include "formats/atomic_file.h"

namespace tamru {
namespace fit {

namespace {

// A file's whole text, refused beyond limit bytes; nothing for a file that
// is not there when it may be missing.
std::string readPart(const std::string& path, std::uint64_t limit,
                     bool mayBeMissing) {
  std::optional<std::string> read = readTextFile(path, limit);
  if (!read) {
    if (mayBeMissing && errno == ENOENT) return {};
    throw CheckpointReadError(path + ": cannot resume: " + readFailure(limit));
  }
  return std::move(*read);
}

// Cuts the journal to `kept` bytes and appends rows, on disk (fdatasync)
// before the state that counts them replaces the previous one.
bool writeJournal(const std::string& path, std::uint64_t kept,
                  const std::string& rows) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return false;
  bool ok = ftruncate(file, static_cast<off_t>(kept)) == 0;
  for (std::size_t done = 0; ok && done < rows.size();) {
    const ssize_t written =
        pwrite(file, rows.data() + done, rows.size() - done,
               static_cast<off_t>(kept + done));
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  ok = ok && fdatasync(file) == 0;
  const int error = errno;
  ok = close(file) == 0 && ok;
  if (!ok && errno == 0) errno = error;
  return ok;
}

std::string cannotWrite(const std::string& path) {
  return path + ": cannot write the checkpoint: " + std::strerror(errno);
}

}  // namespace

std::string checkpointJournalPath(const std::string& checkpoint) {
  return checkpoint + ".journal";
}

CheckpointFile::CheckpointFile(std::string path)
    : path_(std::move(path)), lock_(path_) {}

Checkpoint CheckpointFile::read(const SearchSettings& settings,
                                std::size_t dimension) const {
  Checkpoint checkpoint;
  checkpoint.state = readPart(path_, maxCheckpointStateBytes, false);
  checkpoint.journal =
      readPart(checkpointJournalPath(path_),
               maxCheckpointJournalBytes(settings, dimension), true);
  return checkpoint;
}

std::optional<std::string> CheckpointFile::update(
    const CheckpointUpdate& update) {
  if (!pending_) journalKept_ = update.journalKept;
  journalRows_ += update.journalRows;
  state_ = update.state;
  pending_ = true;
  const auto now = std::chrono::steady_clock::now();
  if (written_ && now - lastWrite_ < std::chrono::seconds(1)) {
    return std::nullopt;
  }
  lastWrite_ = now;
  written_ = true;
  return flush();
}

std::optional<std::string> CheckpointFile::flush() {
  if (!pending_) return std::nullopt;
  pending_ = false;
  const std::string journal = checkpointJournalPath(path_);
  const bool ok = writeJournal(journal, journalKept_, journalRows_);
  journalRows_.clear();
  if (!ok) return cannotWrite(journal);
  if (!writeFileAtomically(path_, state_)) return cannotWrite(path_);
  return std::nullopt;
}

}  // namespace fit
}  // namespace tamru
