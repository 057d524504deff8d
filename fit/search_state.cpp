#include "fit/search_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tamru {
namespace fit {

namespace {

constexpr const char* formatKey = "tamru-search-checkpoint";
constexpr std::uint64_t formatVersion = 1;

constexpr double infinity = std::numeric_limits<double>::infinity();

// Methods sort by value: a NaN would break the order, so it ranks last.
double orderable(double value) { return std::isnan(value) ? infinity : value; }

std::string ordinal(std::size_t index) { return std::to_string(index + 1); }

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
  checkBox(lower_, upper_);
}

void SearchState::record(const Point& point, double value) {
  ++evaluations_;
  const double usable = orderable(value);
  if (evaluations_ == 1 || usable < bestValue_) {
    best_ = point;
    bestValue_ = usable;
  }
  trace_.push_back(TraceRow{evaluations_, value, bestValue_, point});
}

std::vector<double> SearchState::evaluate(const std::vector<Point>& points,
                                          Batch batch) {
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
    values[k] = orderable(values[k]);
  }
  if (evaluations_ >= settings_.budget) stopReason_ = StopReason::budget;
  if (observer_.progress) observer_.progress(evaluations_, bestValue_);
  return values;
}

void SearchState::checkpoint(
    const std::function<void(CheckpointWriter&)>& writeMethodState) const {
  if (!observer_.checkpoint) return;
  CheckpointWriter writer;
  writer.line(formatKey).count(formatVersion);
  writer.line("method").words(describe(settings_.method));
  writer.line("dimension").count(dimension());
  writer.line("lower").numbers(lower_);
  writer.line("upper").numbers(upper_);
  writeMethodState(writer);
  writer.line("random").words(random_.state());
  writer.line("trace").count(trace_.size());
  for (const TraceRow& row : trace_) {
    writer.line("row").number(row.value).numbers(row.point);
  }
  observer_.checkpoint(writer.text());
}

void SearchState::readBounds(CheckpointReader& reader, const char* key,
                             const std::vector<double>& expected) const {
  const std::vector<double> found = reader.line(key).numbers(expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // Compared as bits: the text holds them exactly.
    if (!(found[k] == expected[k])) {
      reader.fail(std::string(key) + " bound " + ordinal(k) + " is " +
                  exactText(found[k]) + ", the problem's is " +
                  exactText(expected[k]));
    }
  }
}

void SearchState::resume(
    const std::string& state,
    const std::function<void(CheckpointReader&)>& readMethodState) {
  CheckpointReader reader(state);
  const std::uint64_t version = reader.line(formatKey).count();
  if (version != formatVersion) {
    reader.fail("format version " + std::to_string(version) +
                ", this program reads version " +
                std::to_string(formatVersion));
  }
  const std::string method = reader.line("method").words();
  if (method != describe(settings_.method)) {
    reader.fail("a checkpoint of method " + method + ", the search is " +
                describe(settings_.method));
  }
  const std::uint64_t size = reader.line("dimension").count();
  if (size != dimension()) {
    reader.fail("a problem of " + std::to_string(size) +
                " dimensions, this one has " + std::to_string(dimension()));
  }
  readBounds(reader, "lower", lower_);
  readBounds(reader, "upper", upper_);
  readMethodState(reader);
  try {
    random_.restore(reader.line("random").words());
  } catch (const std::runtime_error& error) {
    reader.fail(error.what());
  }
  const std::uint64_t rows = reader.line("trace").count();
  for (std::uint64_t k = 0; k < rows; ++k) {
    const double value = reader.line("row").number();
    record(reader.numbers(dimension()), value);
  }
  reader.end();
}

SearchResult SearchState::finish(StopReason reason) {
  return SearchResult{best_, bestValue_, evaluations_, reason,
                      std::move(trace_)};
}

}  // namespace fit
}  // namespace tamru
