// A pipe a signal handler writes one byte into, so that a poll() on its read
// end wakes up: the signal's news reaches a wait without a race.
#pragma once

namespace varnolt {

struct SelfPipe {
  int read = -1;
  int write = -1;
};

// Both ends non-blocking and closed on exec; both -1 when no pipe could be made.
SelfPipe openSelfPipe() noexcept;
// Async-signal-safe; errno is kept. Nothing when the pipe is not open.
void wakeSelfPipe(const SelfPipe& pipe) noexcept;
// Reads what is waiting; whether anything was.
bool drainSelfPipe(const SelfPipe& pipe) noexcept;
void closeSelfPipe(SelfPipe& pipe) noexcept;

}  // namespace varnolt
