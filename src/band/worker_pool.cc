/*
 * Runs batches of indexed tasks on a fixed set of threads and the caller. start() publishes a
 * batch under the mutex; work() and wait() both draw indices through takeTask() and run the tasks
 * with the mutex released; wait() clears the batch once all its tasks have finished.
 */
#include "band/worker_pool.h"

namespace varnolt::band {
namespace {

// std::unique_lock's checked twin: the analysis sees the mutex held from
// construction to destruction.
class VARNOLT_BAND_THREAD_ATTRIBUTE(scoped_lockable) PoolLock {
 public:
  explicit PoolLock(PoolMutex& mutex) VARNOLT_BAND_THREAD_ATTRIBUTE(acquire_capability(mutex))
      : mutex_(mutex) {
    mutex_.lock();
  }
  ~PoolLock() VARNOLT_BAND_THREAD_ATTRIBUTE(release_capability()) { mutex_.unlock(); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;
  // For std::condition_variable_any, which unlocks and locks again while it waits.
  void lock() VARNOLT_BAND_THREAD_ATTRIBUTE(acquire_capability()) { mutex_.lock(); }
  void unlock() VARNOLT_BAND_THREAD_ATTRIBUTE(release_capability()) { mutex_.unlock(); }

 private:
  PoolMutex& mutex_;
};

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  // With 0 or 1 threads none is started, and wait() runs every task in the caller.
  for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  // Must come before stopping_ is set, because work() returns on stopping_ without looking for
  // tasks left over.
  wait();
  {
    PoolLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::takeTask(std::size_t* index) {
  if (!task_ || next_ >= count_) return false;
  *index = next_++;
  return true;
}

void WorkerPool::run(std::size_t count, std::function<void(std::size_t)> task) {
  start(count, std::move(task));
  wait();
}

void WorkerPool::start(std::size_t count, std::function<void(std::size_t)> task) {
  wait();
  if (count == 0) return;
  PoolLock lock(mutex_);
  task_ = std::move(task);
  count_ = count;
  next_ = 0;
  done_ = 0;
  // Marks the batch as new to each thread. Without it a thread would spin while task_ is still set
  // but every index is taken.
  ++batch_;
  wake_.notify_all();
}

void WorkerPool::wait() {
  PoolLock lock(mutex_);
  if (!task_) return;
  // Replaced only once every task of its batch has returned.
  const std::function<void(std::size_t)>* task = &task_;
  for (std::size_t index; takeTask(&index);) {
    lock.unlock();
    (*task)(index);
    lock.lock();
    ++done_;
  }
  while (done_ < count_) finished_.wait(lock);
  // Lets a further wait() return at once, and sends threads that wake late back to sleep.
  task_ = nullptr;
}

void WorkerPool::work() {
  PoolLock lock(mutex_);
  std::uint64_t seen = 0;
  for (;;) {
    while (!stopping_ && (batch_ == seen || !task_)) wake_.wait(lock);
    if (stopping_) return;
    seen = batch_;
    const std::function<void(std::size_t)>* task = &task_;
    for (std::size_t index; takeTask(&index);) {
      lock.unlock();
      (*task)(index);
      lock.lock();
      if (++done_ == count_) finished_.notify_all();
    }
  }
}

}  // namespace varnolt::band
