#include "platform/terminal/resize_signal.h"

#include "platform/self_pipe.h"

namespace varnolt {
namespace {

SelfPipe gPipe;

void onResize(int) { wakeSelfPipe(gPipe); }

}  // namespace

ResizeSignal::ResizeSignal() {
  gPipe = openSelfPipe();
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

bool ResizeSignal::take() { return drainSelfPipe(gPipe); }

}  // namespace varnolt
