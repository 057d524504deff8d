#include "core/searches/worker_pool.h"

namespace tamru {
namespace fit {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) {
    threads = std::max(1u, std::thread::hardware_concurrency());
  }
  try {
    for (std::size_t worker = 1; worker < threads; ++worker) {
      workers_.emplace_back([this, worker] { work(worker); });
    }
  } catch (...) {
    stopWorkers();  // the destructor does not run for a half-built pool
    throw;
  }
}

WorkerPool::~WorkerPool() { stopWorkers(); }

void WorkerPool::stopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : workers_) {
    thread.join();
  }
}

void WorkerPool::run(std::size_t count, const Task& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    busy_ = workers_.size() + 1;
    ++batch_;
    failure_ = nullptr;
  }
  wake_.notify_all();
  takeItems(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  task_ = nullptr;
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}

void WorkerPool::work(std::size_t worker) {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
      if (stopping_) {
        return;
      }
      seen = batch_;
    }
    takeItems(worker);
  }
}

// Items are handed out one at a time, so threads that finish early take
// more; which thread runs an item never changes its result.
void WorkerPool::takeItems(std::size_t worker) {
  for (;;) {
    std::size_t item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_ || failure_) {
        if (--busy_ == 0) {
          done_.notify_one();
        }
        return;
      }
      item = next_++;
    }
    try {
      (*task_)(item, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) {
        failure_ = std::current_exception();
      }
    }
  }
}

}  // namespace fit
}  // namespace tamru
