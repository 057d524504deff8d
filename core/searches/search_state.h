#pragma once
// What every search method shares, written once: the problem's box, the
// random source, the evaluations counted against the budget, the best point,
// the trace, the observer's calls, and the common part of a checkpoint.
//
// A method draws every random number from random() on the calling thread,
// hands each batch to evaluate(), ends when stopReason() says so or a rule
// of its own fires, and returns finish(reason). After every loop it offers
// checkpoint() its own state; resume() reads it back. A checkpoint's state
// holds the common part and the method's lines; the trace rows go to its
// journal, appended at each checkpoint, so a checkpoint costs what the
// state costs however long the search has run. The state ends with its own
// checksum and records the journal's, kept as the journal grows, so that a
// value changed after it was written is refused rather than resumed into
// another result.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/searches/checkpoint_text.h"
#include "core/searches/random_source.h"
#include "core/searches/search.h"
#include "formats/fingerprint_hash.h"

namespace tamru {
namespace fit {

// Whether evaluate() may cut a batch to the budget left. A batch that a
// library evaluates as a whole is never cut: it may end past the budget.
enum class Batch { splittable, whole };

class SearchState {
 public:
  // Throws std::invalid_argument when the bounds are not a box (sizes that
  // differ, a bound that is not finite, lower > upper) or the settings'
  // inputs hold a line break.
  SearchState(Problem& problem, const SearchSettings& settings,
              const Observer& observer);

  std::size_t dimension() const { return lower_.size(); }
  const std::vector<double>& lower() const { return lower_; }
  const std::vector<double>& upper() const { return upper_; }
  const SearchSettings& settings() const { return settings_; }
  RandomSource& random() { return random_; }

  std::uint64_t evaluations() const { return evaluations_; }
  // The first point of the lowest value so far (a NaN counts as +inf);
  // empty, with +inf, before the first evaluation.
  const Point& best() const { return best_; }
  double bestValue() const { return bestValue_; }

  // Evaluates points as one batch, unless the search must end first: the
  // observer asks to stop (asked before every batch that is not empty), or
  // the budget is spent. A splittable batch is cut to the budget left. Every
  // evaluated point gets a trace row, in order, and may become the best;
  // then progress is reported. Returns the values of the points evaluated
  // (the first ones), a NaN turned into +inf so that methods can sort them.
  std::vector<double> evaluate(const std::vector<Point>& points,
                               Batch batch = Batch::splittable);
  // Set once the search must end: the budget is spent, or interrupted.
  const std::optional<StopReason>& stopReason() const { return stopReason_; }

  // Hands the observer the state as text, the common part (format
  // version, inputs, method, bounds, random state, journal length and
  // checksum, the state's checksum) around the lines that writeMethodState
  // adds, and the journal rows since the last checkpoint. Nothing is built
  // when nobody observes.
  void checkpoint(
      const std::function<void(CheckpointWriter&)>& writeMethodState);
  // Restores the common part from a checkpoint, readMethodState reading the
  // method's lines, then every journal row, which onRow (if any) receives
  // as the value evaluate() returned for it. Throws CheckpointMismatch when
  // the checkpoint is of other inputs, another format version, method,
  // dimension or bounds, or of an older format without checksums;
  // std::runtime_error, naming the line, when it is damaged or a checksum
  // does not match.
  void resume(const Checkpoint& checkpoint,
              const std::function<void(CheckpointReader&)>& readMethodState,
              const std::function<void(double)>& onRow = {});

  // The result, taking the trace along.
  SearchResult finish(StopReason reason, std::string detail = {});

 private:
  void record(const Point& point, double value);
  void readBounds(CheckpointReader& reader, const char* key,
                  const std::vector<double>& expected) const;
  void readTrustedHeader(CheckpointReader& reader,
                         std::string_view state) const;
  std::uint64_t readJournalLength(CheckpointReader& reader,
                                  std::uint64_t rows,
                                  const Checkpoint& checkpoint);
  void readJournal(std::string_view journal, std::uint64_t rows,
                   const std::function<void(double)>& onRow);

  Problem& problem_;
  SearchSettings settings_;
  const Observer& observer_;
  std::vector<double> lower_;
  std::vector<double> upper_;
  RandomSource random_;
  std::uint64_t evaluations_ = 0;
  Point best_;
  double bestValue_;
  std::vector<TraceRow> trace_;
  std::optional<StopReason> stopReason_;
  // The journal rows since the last checkpoint, and the journal's length
  // and checksum up to them.
  CheckpointWriter journalRows_;
  std::uint64_t journalKept_ = 0;
  Fingerprint journalChecksum_;
};

}  // namespace fit
}  // namespace tamru
