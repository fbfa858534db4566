#include "platform/terminal/resize_signal.h"

#include <atomic>

#include "platform/self_pipe.h"

namespace varnolt {
namespace {

// Set before the byte is written: once a poll() sees the byte, take() tells the
// resize, unless a take() in between already has. The handler may run on any
// of the program's threads.
std::atomic<bool> gArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
SelfPipe gPipe;

void onResize(int) {
  gArrived.store(true);
  wakeSelfPipe(gPipe);
}

}  // namespace

ResizeSignal::ResizeSignal() {
  gPipe = openSelfPipe();
  gArrived.store(false);
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_);
}

ResizeSignal::~ResizeSignal() {
  sigaction(SIGWINCH, &previous_, nullptr);
  closeSelfPipe(gPipe);
}

int ResizeSignal::fd() const { return gPipe.read; }

bool ResizeSignal::take() {
  if (!gArrived.exchange(false)) return false;
  drainSelfPipe(gPipe);
  return true;
}

void ResizeSignal::clearWake() { drainSelfPipe(gPipe); }

}  // namespace varnolt
