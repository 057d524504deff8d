/*
 * SearchState holds what every method shares while it runs: the evaluation count, the stop reason,
 * the best point, the trace and the journal rows not yet handed out. A method passes each batch to
 * evaluate(). It asks stopRequested, cuts a splittable batch to the budget that is left, records
 * each value and queues its journal row. checkpoint() writes a header, the method's own lines
 * through a callback, the random state, the journal's length and checksum, and finally a checksum
 * of every line above it. resume() reads the lines back in that same order and then replays the
 * journal through record(), which rebuilds the best point and the trace.
 */
#include "core/searches/search_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "formats/number_format.h"

namespace tamru {
namespace fit {

namespace {

constexpr const char* formatKey = "tamru-search-checkpoint";
constexpr std::uint64_t formatVersion = 3;
// Versions before it carry no checksums: nothing tells their values from
// values changed after they were written.
constexpr std::uint64_t firstCheckedVersion = 3;
// The state's last line but one: the checksum of every line above it.
constexpr const char* checksumKey = "checksum";

std::string checksumOf(std::string_view text) {
  Fingerprint checksum;
  checksum.add(text);
  return checksum.text();
}

// Checked before anything in the state is believed.
void checkStateChecksum(const CheckpointReader& reader,
                        std::string_view state) {
  // The leading line break means only a line that begins with the key matches, and rfind takes the
  // last such line, where checkpoint() writes it.
  const std::string key = std::string("\n") + checksumKey + " ";
  const std::size_t at = state.rfind(key);
  if (at == std::string_view::npos) {
    reader.failAt(reader.lineAt(state.size() - 1),
                  std::string("\"") + checksumKey +
                      "\" expected before the last line");
  }
  const std::size_t start = at + key.size();
  // If no line break follows, find returns npos and substr takes the rest of the text.
  const std::string_view recorded =
      state.substr(start, state.find('\n', start) - start);
  // The checked text runs up to and including the line break before the checksum line. This is the
  // text checkpoint() hashed just before it added that line.
  if (recorded != checksumOf(state.substr(0, at + 1))) {
    reader.failAt(reader.lineAt(at + 1),
                  "the checksum does not match the lines above it: the "
                  "checkpoint was changed after it was written");
  }
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Methods sort by value: a NaN would break the order, so it ranks last.
double orderable(double value) { return std::isnan(value) ? infinity : value; }

// Messages count bounds from 1: index 0 becomes "1".
std::string ordinal(std::size_t index) { return std::to_string(index + 1); }

// isfinite also rejects NaN bounds. Equal bounds are allowed and give a dimension of zero width.
void checkBox(const std::vector<double>& lower,
              const std::vector<double>& upper) {
  if (lower.size() != upper.size()) {
    throw std::invalid_argument("the bounds have " +
                                std::to_string(lower.size()) + " lower and " +
                                std::to_string(upper.size()) + " upper values");
  }
  for (std::size_t k = 0; k < lower.size(); ++k) {
    if (!std::isfinite(lower[k]) || !std::isfinite(upper[k])) {
      throw std::invalid_argument("bound " + ordinal(k) + " is not finite");
    }
    if (lower[k] > upper[k]) {
      throw std::invalid_argument("bound " + ordinal(k) +
                                  ": lower is above upper");
    }
  }
}

}  // namespace

SearchState::SearchState(Problem& problem, const SearchSettings& settings,
                         const Observer& observer)
    : problem_(problem),
      settings_(settings),
      observer_(observer),
      lower_(problem.lower()),
      upper_(problem.upper()),
      random_(settings.seed),
      bestValue_(infinity) {
  // Checked at construction, before any evaluation. A line break in inputs would split the
  // one-line "inputs" record of a checkpoint.
  checkBox(lower_, upper_);
  if (settings.inputs.find('\n') != std::string::npos) {
    throw std::invalid_argument("the checkpoint inputs hold a line break");
  }
}

void SearchState::record(const Point& point, double value) {
  ++evaluations_;
  const double usable = orderable(value);
  // The first evaluation always becomes the best, even at +inf, so best_ is never empty once
  // anything has been evaluated. On equal values the earlier point stays.
  if (evaluations_ == 1 || usable < bestValue_) {
    best_ = point;
    bestValue_ = usable;
  }
  if (settings_.keepTrace) {
    // The trace keeps the raw value, so a NaN stays NaN, while best holds the orderable value.
    trace_.push_back(TraceRow{evaluations_, value, bestValue_, point});
  }
}

std::vector<double> SearchState::evaluate(const std::vector<Point>& points,
                                          Batch batch) {
  // An empty result means nothing was evaluated. Once a stop reason is set, every later call
  // returns empty without asking the observer.
  if (points.empty() || stopReason_) return {};
  if (observer_.stopRequested && observer_.stopRequested()) {
    stopReason_ = StopReason::interrupted;
    return {};
  }
  const std::uint64_t left =
      settings_.budget > evaluations_ ? settings_.budget - evaluations_ : 0;
  if (left == 0) {
    stopReason_ = StopReason::budget;
    return {};
  }
  // Example: budget 100, 95 evaluations done, a batch of 10. If it is splittable, only its first 5
  // points are evaluated and 5 values are returned. If it is not, all 10 run, the count reaches
  // 105, and the budget stop is set after the batch.
  const bool cut = batch == Batch::splittable && points.size() > left;
  const std::vector<Point> cutPoints =
      cut ? std::vector<Point>(points.begin(), points.begin() + left)
          : std::vector<Point>();
  const std::vector<Point>& asked = cut ? cutPoints : points;

  std::vector<double> values(asked.size());
  problem_.evaluate(asked, values);
  if (values.size() != asked.size()) {
    throw std::logic_error("the problem returned " +
                           std::to_string(values.size()) + " values for " +
                           std::to_string(asked.size()) + " points");
  }
  for (std::size_t k = 0; k < asked.size(); ++k) {
    record(asked[k], values[k]);
    if (observer_.checkpoint) {
      // The row holds the raw value. The value returned to the method is converted to an orderable
      // one just after.
      journalRows_.line("row").number(values[k]).numbers(asked[k]);
    }
    values[k] = orderable(values[k]);
  }
  // Set after the batch, so the method's next call returns empty.
  if (evaluations_ >= settings_.budget) stopReason_ = StopReason::budget;
  if (observer_.progress) observer_.progress(evaluations_, bestValue_);
  return values;
}

void SearchState::checkpoint(
    const std::function<void(CheckpointWriter&)>& writeMethodState) {
  if (!observer_.checkpoint) return;
  CheckpointWriter writer;
  // The order of these lines is the order resume() reads them in, and the two must change
  // together.
  writer.line(formatKey).count(formatVersion);
  writer.line("inputs").words(settings_.inputs);
  writer.line("method").words(methodKey(settings_.method));
  writer.line("dimension").count(dimension());
  writer.line("lower").numbers(lower_);
  writer.line("upper").numbers(upper_);
  writeMethodState(writer);
  writer.line("random").words(random_.state());
  const std::string rows = journalRows_.text();
  // The journal checksum is cumulative: it covers every byte from the journal's start, which is
  // journalKept_ plus the new rows.
  journalChecksum_.add(rows);
  writer.line("journal")
      .count(evaluations_)
      .count(journalKept_ + rows.size())
      .words(journalChecksum_.text());
  const std::string checksum = checksumOf(writer.text());
  writer.line(checksumKey).words(checksum);
  writer.line("end");
  // journalKept_ is sent before it grows. The observer cuts off any rows appended after the
  // previous state was written, then appends these rows.
  observer_.checkpoint(CheckpointUpdate{writer.text(), journalKept_, rows});
  journalKept_ += rows.size();
  journalRows_.clear();
}

void SearchState::readBounds(CheckpointReader& reader, const char* key,
                             const std::vector<double>& expected) const {
  const std::vector<double> found = reader.line(key).numbers(expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // Compared as bits: the text holds them exactly.
    if (!(found[k] == expected[k])) {
      reader.mismatch(std::string(key) + " bound " + ordinal(k) + " is " +
                  shortestText(found[k]) + ", the problem's is " +
                  shortestText(expected[k]));
    }
  }
}

void SearchState::resume(
    const Checkpoint& checkpoint,
    const std::function<void(CheckpointReader&)>& readMethodState,
    const std::function<void(double)>& onRow) {
  CheckpointReader reader(checkpoint.state, "checkpoint");
  readTrustedHeader(reader, checkpoint.state);
  const std::string inputs = reader.line("inputs").words();
  if (inputs != settings_.inputs) {
    // This exception carries the recorded inputs line so a caller can say what changed.
    throw CheckpointInputsMismatch(
        "the checkpoint is of another calibration; this one is \"" +
            settings_.inputs + "\"",
        inputs);
  }
  const std::string method = reader.line("method").words();
  if (method != methodKey(settings_.method)) {
    reader.mismatch("a checkpoint of method " + method + ", the search is " +
                    methodKey(settings_.method));
  }
  const std::uint64_t size = reader.line("dimension").count();
  if (size != dimension()) {
    reader.mismatch("a problem of " + std::to_string(size) +
                    " dimensions, this one has " + std::to_string(dimension()));
  }
  readBounds(reader, "lower", lower_);
  readBounds(reader, "upper", upper_);
  // The method's callback must read exactly the lines its checkpoint writer wrote, in the same
  // order.
  readMethodState(reader);
  try {
    random_.restore(reader.line("random").words());
  } catch (const std::runtime_error& error) {
    reader.fail(error.what());
  }
  const std::uint64_t rows = reader.line("journal").count();
  const std::uint64_t bytes = readJournalLength(reader, rows, checkpoint);
  reader.line(checksumKey).words();  // checked by readTrustedHeader
  reader.line("end");
  reader.end();
  // Only the first bytes that the state accounts for are replayed. Setting journalKept_ to that
  // length makes the next checkpoint cut away any longer tail.
  readJournal(std::string_view(checkpoint.journal).substr(0, bytes), rows,
              onRow);
  journalKept_ = bytes;
}

void SearchState::readTrustedHeader(CheckpointReader& reader,
                                    std::string_view state) const {
  const std::uint64_t version = reader.line(formatKey).count();
  reader.expectWhole("end");
  // Checked before the checksum, since versions below 3 carry no checksum line.
  if (version < firstCheckedVersion) {
    reader.mismatch("format version " + std::to_string(version) +
                    " of an older program, without checksums, is not "
                    "trusted: start the search again");
  }
  if (version != formatVersion) {
    reader.mismatch("format version " + std::to_string(version) +
                    ", this program reads version " +
                    std::to_string(formatVersion));
  }
  checkStateChecksum(reader, state);
}

// The rest of the journal line: the journal's length in bytes and its
// checksum, which its first that many bytes must match.
std::uint64_t SearchState::readJournalLength(CheckpointReader& reader,
                                             std::uint64_t rows,
                                             const Checkpoint& checkpoint) {
  const std::uint64_t bytes = reader.count();
  const std::string recorded = reader.words();
  if (rows > settings_.budget) {
    reader.mismatch(std::to_string(rows) +
                    " evaluations, beyond the budget of " +
                    std::to_string(settings_.budget));
  }
  if (bytes > checkpoint.journal.size()) {
    reader.fail("its journal should hold " + std::to_string(bytes) +
                " bytes, it holds " +
                std::to_string(checkpoint.journal.size()));
  }
  // Reset and fed with exactly the kept bytes, so the next checkpoint() continues the same
  // cumulative checksum.
  journalChecksum_ = Fingerprint();
  journalChecksum_.add(std::string_view(checkpoint.journal).substr(0, bytes));
  if (journalChecksum_.text() != recorded) {
    reader.fail("the journal's first " + std::to_string(bytes) +
                " bytes do not match the checksum recorded here: the "
                "journal was changed after it was written");
  }
  return bytes;
}

void SearchState::readJournal(std::string_view journal, std::uint64_t rows,
                              const std::function<void(double)>& onRow) {
  CheckpointReader reader(journal, "checkpoint journal");
  for (std::uint64_t k = 0; k < rows; ++k) {
    const double value = reader.line("row").number();
    record(reader.numbers(dimension()), value);
    // onRow receives the value as evaluate() would have returned it, with NaN as +inf.
    if (onRow) onRow(orderable(value));
  }
  reader.end();
}

// trace_ is moved out, so only the first call returns the trace.
SearchResult SearchState::finish(StopReason reason, std::string detail) {
  return SearchResult{best_,  bestValue_,         evaluations_,
                      reason, std::move(detail), std::move(trace_)};
}

}  // namespace fit
}  // namespace tamru
