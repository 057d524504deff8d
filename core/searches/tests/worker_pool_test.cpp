#include "core/searches/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace tamru {
namespace fit {
namespace {

// How often each item of a batch ran, and whether every worker index was
// below the pool's thread count.
struct BatchCount {
  std::vector<std::atomic<int>> runs;
  std::size_t threads;
  std::atomic<bool> workerInRange{true};

  BatchCount(std::size_t count, std::size_t threads)
      : runs(count), threads(threads) {}

  WorkerPool::Task task() {
    return [this](std::size_t item, std::size_t worker) {
      ++runs[item];
      if (worker >= threads) workerInRange = false;
    };
  }

  void expectEachOnce() const {
    for (std::size_t item = 0; item < runs.size(); ++item) {
      ASSERT_EQ(runs[item].load(), 1) << "item " << item;
    }
    EXPECT_TRUE(workerInRange);
  }
};

class EveryItem
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

// Several batches in a row on one pool, so that a worker left behind by one
// batch would show in the next.
TEST_P(EveryItem, RunsExactlyOnceInEveryBatch) {
  const auto [threads, count] = GetParam();
  WorkerPool pool(threads);
  ASSERT_EQ(pool.threads(), threads);
  for (int batch = 0; batch < 20; ++batch) {
    BatchCount counted(count, threads);
    pool.run(count, counted.task());
    counted.expectEachOnce();
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndCounts, EveryItem,
                         ::testing::Combine(::testing::Values(1, 4),
                                            ::testing::Values(0, 1, 1000)),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  "Threads" +
                                  std::to_string(std::get<1>(info.param)) +
                                  "Items";
                         });

TEST(WorkerPool, OfOneThreadRunsEverythingOnTheCallingThread) {
  WorkerPool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  pool.run(50, [&](std::size_t, std::size_t worker) {
    if (std::this_thread::get_id() != caller || worker != 0) ++elsewhere;
  });
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(WorkerPool, ZeroThreadsIsOnePerCore) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.threads(), std::max(1u, std::thread::hardware_concurrency()));
}

class FailingTask : public ::testing::TestWithParam<std::size_t> {};

// The batch ends, the exception comes out of run(), and the next batch runs
// in full.
TEST_P(FailingTask, IsRethrownAndThePoolStaysUsable) {
  WorkerPool pool(GetParam());
  EXPECT_THROW(pool.run(100,
                        [](std::size_t item, std::size_t) {
                          if (item == 3) throw std::runtime_error("item 3");
                        }),
               std::runtime_error);
  BatchCount counted(100, GetParam());
  pool.run(100, counted.task());
  counted.expectEachOnce();
}

INSTANTIATE_TEST_SUITE_P(Threads, FailingTask, ::testing::Values(1, 4));

// Items 0 and 1 run at once on the two threads; item 1 throws well after
// item 0 has: the exception of item 0 is the one rethrown.
TEST(WorkerPool, RethrowsTheFirstException) {
  WorkerPool pool(2);
  std::atomic<bool> secondStarted{false};
  std::atomic<bool> firstThrown{false};
  try {
    pool.run(2, [&](std::size_t item, std::size_t) {
      if (item == 0) {
        while (!secondStarted) std::this_thread::yield();
        firstThrown = true;
        throw std::runtime_error("first");
      }
      secondStarted = true;
      while (!firstThrown) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      throw std::runtime_error("second");
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
