#pragma once
// Problems and comparisons for the tests of the search methods: analytic
// objectives over a box, evaluated in 1 or more threads the way a caller's
// batch evaluator would, and results compared bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

// A checkpoint as a caller keeps it: the last state, and the journal cut
// and appended as each update says.
inline void apply(Checkpoint& kept, const CheckpointUpdate& update) {
  kept.state = update.state;
  kept.journal.resize(update.journalKept);
  kept.journal += update.journalRows;
}

inline bool operator==(const Checkpoint& a, const Checkpoint& b) {
  return a.state == b.state && a.journal == b.journal;
}

namespace search_test {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Objective = std::function<double(const Point&)>;

// Evaluates every batch split over `threads` threads at most (point k in
// thread k mod threads), and keeps the size of every batch.
class FunctionProblem : public Problem {
 public:
  FunctionProblem(std::vector<double> lower, std::vector<double> upper,
                  Objective objective, std::size_t threads = 1)
      : lower_(std::move(lower)),
        upper_(std::move(upper)),
        objective_(std::move(objective)),
        threads_(threads) {}

  const std::vector<double>& lower() const override { return lower_; }
  const std::vector<double>& upper() const override { return upper_; }

  void evaluate(const std::vector<Point>& points,
                std::vector<double>& values) override {
    batchSizes.push_back(points.size());
    values.resize(points.size());
    const std::size_t threads = std::min(threads_, points.size());
    const auto evaluateShare = [&](std::size_t first) {
      for (std::size_t k = first; k < points.size(); k += threads) {
        values[k] = objective_(points[k]);
      }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
      workers.emplace_back(evaluateShare, t);
    }
    evaluateShare(0);
    for (std::thread& worker : workers) worker.join();
  }

  std::vector<std::size_t> batchSizes;

 private:
  std::vector<double> lower_;
  std::vector<double> upper_;
  Objective objective_;
  std::size_t threads_;
};

// Sum of squared distances to center.
inline Objective shiftedSphere(Point center) {
  return [center](const Point& x) {
    double sum = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
      sum += (x[j] - center[j]) * (x[j] - center[j]);
    }
    return sum;
  };
}

// Minimum 0 at (1, ..., 1), in a curved narrow valley.
inline Objective rosenbrock() {
  return [](const Point& x) {
    double sum = 0;
    for (std::size_t j = 0; j + 1 < x.size(); ++j) {
      const double valley = x[j + 1] - x[j] * x[j];
      sum += 100 * valley * valley + (1 - x[j]) * (1 - x[j]);
    }
    return sum;
  };
}

inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline std::vector<std::uint64_t> bitsOf(const Point& point) {
  std::vector<std::uint64_t> bits;
  for (double value : point) bits.push_back(bitsOf(value));
  return bits;
}

// Every checkpoint of a search as the caller held it after each update,
// starting from `from` (the checkpoint a resumed search continues).
class CheckpointLog {
 public:
  explicit CheckpointLog(Checkpoint from = {}) : kept_(std::move(from)) {}
  void operator()(const CheckpointUpdate& update) {
    apply(kept_, update);
    held.push_back(kept_);
  }
  std::vector<Checkpoint> held;

 private:
  Checkpoint kept_;
};

// Best point, value, evaluations, reason and every trace row, bit for bit.
inline void expectSameResult(const SearchResult& expected,
                             const SearchResult& actual) {
  EXPECT_EQ(bitsOf(expected.best), bitsOf(actual.best));
  EXPECT_EQ(bitsOf(expected.bestValue), bitsOf(actual.bestValue));
  EXPECT_EQ(expected.evaluations, actual.evaluations);
  EXPECT_EQ(expected.reason, actual.reason);
  EXPECT_EQ(expected.detail, actual.detail);
  ASSERT_EQ(expected.trace.size(), actual.trace.size());
  for (std::size_t i = 0; i < expected.trace.size(); ++i) {
    const TraceRow& e = expected.trace[i];
    const TraceRow& a = actual.trace[i];
    ASSERT_EQ(e.evaluation, a.evaluation) << "row " << i;
    ASSERT_EQ(bitsOf(e.value), bitsOf(a.value)) << "row " << i;
    ASSERT_EQ(bitsOf(e.best), bitsOf(a.best)) << "row " << i;
    ASSERT_EQ(bitsOf(e.point), bitsOf(a.point)) << "row " << i;
  }
}

}  // namespace search_test
}  // namespace fit
}  // namespace tamru
