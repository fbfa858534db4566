// Gives back stack pages a deep call once touched and no frame uses any more:
// the kernel keeps a thread's stack pages resident for its whole life.
#pragma once

#include <cstddef>

namespace varnolt {

// Releases the pages of the main thread's stack from a page below the
// caller's frame down to `reach` bytes below it; they come back as zeroed
// pages if a later call goes that deep. Main thread only: the kernel keeps
// the space below its stack clear, so nothing else lies within reach (a
// thread's stack may have another mapping right under its guard page).
void releaseDeadStack(std::size_t reach) noexcept;

// The same on a thread of the program's own, down to the bottom of its stack
// (above its guard page), which glibc knows: an exited thread's stack stays
// in glibc's cache for the next, with what it last touched resident. Not on
// the main thread, whose bounds glibc would read from /proc.
void releaseDeadThreadStack() noexcept;

}  // namespace varnolt
