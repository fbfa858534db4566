#include "platform/dead_stack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace varnolt {

void releaseDeadStack(std::size_t reach) noexcept {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The page under this frame is left to the calls still to come (madvise's own).
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t top = (frame & ~(page - 1)) - page;
  const std::uintptr_t bottom = top > reach ? top - reach : 0;
  // What lies below the stack's lowest page is not mapped: madvise releases
  // the part that is and reports the rest (ENOMEM), which is no failure here.
  madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_DONTNEED);
}

}  // namespace varnolt
