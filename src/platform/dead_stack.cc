#include "platform/dead_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace varnolt {

namespace {

std::uintptr_t pageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

// The page under the caller's frame is left to the calls still to come
// (madvise's own).
std::uintptr_t releaseTop(const void* frame) {
  const std::uintptr_t page = pageSize();
  return (reinterpret_cast<std::uintptr_t>(frame) & ~(page - 1)) - page;
}

}  // namespace

void releaseDeadStack(std::size_t reach) noexcept {
  const std::uintptr_t top = releaseTop(__builtin_frame_address(0));
  const std::uintptr_t bottom = top > reach ? top - reach : 0;
  // What lies below the stack's lowest page is not mapped: madvise releases
  // the part that is and reports the rest (ENOMEM), which is no failure here.
  madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_DONTNEED);
}

void releaseDeadThreadStack() noexcept {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return;
  const std::uintptr_t page = pageSize();
  const std::uintptr_t bottom = (reinterpret_cast<std::uintptr_t>(lowest) + page - 1) & ~(page - 1);
  const std::uintptr_t top = releaseTop(__builtin_frame_address(0));
  if (top > bottom) madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_DONTNEED);
}

}  // namespace varnolt
