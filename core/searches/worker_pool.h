#pragma once
// A fixed set of threads that share out the items of one batch. The calling
// thread works too, so a pool of one thread runs everything in place.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tamru {
namespace fit {

class WorkerPool {
 public:
  // threads 0: one per core. Throws std::system_error, the threads already
  // started joined, when one cannot be started.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t threads() const { return workers_.size() + 1; }

  // Calls task(item, worker) once for every item in [0, count), worker
  // being the index (below threads()) of the thread that runs it, and
  // returns when all are done. The first exception a task throws is
  // rethrown here after the batch.
  using Task = std::function<void(std::size_t item, std::size_t worker)>;
  void run(std::size_t count, const Task& task);

 private:
  void stopWorkers();
  void work(std::size_t worker);
  void takeItems(std::size_t worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Task* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t busy_ = 0;
  std::size_t batch_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace fit
}  // namespace tamru
