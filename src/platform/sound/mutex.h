// A mutex and its scoped lock that clang's thread-safety analysis
// (-Wthread-safety) understands: members marked VARNOLT_GUARDED_BY(m) may only
// be touched with m held, and functions say what they need held. Other
// compilers see plain std::mutex code.
#pragma once

#include <mutex>

#if defined(__clang__)
#define VARNOLT_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VARNOLT_THREAD_ATTRIBUTE(x)
#endif

#define VARNOLT_CAPABILITY(x) VARNOLT_THREAD_ATTRIBUTE(capability(x))
#define VARNOLT_SCOPED_CAPABILITY VARNOLT_THREAD_ATTRIBUTE(scoped_lockable)
#define VARNOLT_GUARDED_BY(x) VARNOLT_THREAD_ATTRIBUTE(guarded_by(x))
#define VARNOLT_REQUIRES(...) VARNOLT_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define VARNOLT_EXCLUDES(...) VARNOLT_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define VARNOLT_ACQUIRE(...) VARNOLT_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define VARNOLT_RELEASE(...) VARNOLT_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

namespace varnolt {

class VARNOLT_CAPABILITY("mutex") Mutex {
 public:
  void lock() VARNOLT_ACQUIRE() { mutex_.lock(); }
  void unlock() VARNOLT_RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Held from construction to destruction, except between unlock() and lock();
// a std::condition_variable_any waits on it.
class VARNOLT_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) VARNOLT_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() VARNOLT_RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() VARNOLT_ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() VARNOLT_RELEASE() {
    held_ = false;
    mutex_.unlock();
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

}  // namespace varnolt
