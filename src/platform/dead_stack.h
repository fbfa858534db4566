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

}  // namespace varnolt
