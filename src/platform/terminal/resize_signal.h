// SIGWINCH turned into a readable descriptor, so that a wait polling it cannot
// miss a resize that arrives just before it blocks. Installed before ncurses
// starts, which then leaves SIGWINCH alone. One instance at a time.
#pragma once

#include <signal.h>

namespace varnolt {

class ResizeSignal {
 public:
  ResizeSignal();   // installs the handler
  ~ResizeSignal();  // puts the previous handler back
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // Readable after a resize until take() is called.
  int fd() const;
  // Empties the descriptor; true when a resize arrived since the last call.
  bool take();

 private:
  struct sigaction previous_ {};
};

}  // namespace varnolt
