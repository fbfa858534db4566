// Threads that share out the channels' listening: a batch of tasks run by
// the pool's threads and the caller's together, under one mutex that clang's
// thread-safety analysis checks (-Wthread-safety).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__clang__)
#define VARNOLT_BAND_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VARNOLT_BAND_THREAD_ATTRIBUTE(x)
#endif

namespace varnolt::band {

class VARNOLT_BAND_THREAD_ATTRIBUTE(capability("mutex")) PoolMutex {
 public:
  void lock() VARNOLT_BAND_THREAD_ATTRIBUTE(acquire_capability()) { mutex_.lock(); }
  void unlock() VARNOLT_BAND_THREAD_ATTRIBUTE(release_capability()) { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class WorkerPool {
 public:
  // `threads` in all, the caller's among them: threads - 1 of the pool's own.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();  // after the batch begun, if any
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // task(i) for every i below `count`, each once, on any of the threads;
  // returns when all are done. Tasks must not touch each other's data.
  void run(std::size_t count, std::function<void(std::size_t)> task)
      VARNOLT_BAND_THREAD_ATTRIBUTE(locks_excluded(mutex_));
  // The same, begun on the pool's own threads, and returned from at once:
  // the caller goes on with other work (which must not touch the tasks'
  // data) and joins in at wait(). A batch begun waits for the one before.
  void start(std::size_t count, std::function<void(std::size_t)> task)
      VARNOLT_BAND_THREAD_ATTRIBUTE(locks_excluded(mutex_));
  // Takes the tasks of the batch not yet begun, then waits until all are done.
  void wait() VARNOLT_BAND_THREAD_ATTRIBUTE(locks_excluded(mutex_));

 private:
  void work() VARNOLT_BAND_THREAD_ATTRIBUTE(locks_excluded(mutex_));
  // The next task of the batch, or false when none is left to start.
  bool takeTask(std::size_t* index) VARNOLT_BAND_THREAD_ATTRIBUTE(requires_capability(mutex_));

  PoolMutex mutex_;
  std::condition_variable_any wake_, finished_;
  std::function<void(std::size_t)> task_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_));
  std::size_t count_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_)) = 0;
  std::size_t next_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_)) = 0;
  std::size_t done_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_)) = 0;
  std::uint64_t batch_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_)) = 0;
  bool stopping_ VARNOLT_BAND_THREAD_ATTRIBUTE(guarded_by(mutex_)) = false;
  std::vector<std::thread> threads_;
};

}  // namespace varnolt::band
