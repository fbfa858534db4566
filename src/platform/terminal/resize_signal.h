// SIGWINCH turned into a flag and a readable descriptor: the flag lets a look
// for a resize cost no system call, and the descriptor wakes a wait polling it,
// so that a resize arriving just before it blocks is not missed. Installed
// before ncurses starts, which then leaves SIGWINCH alone. One instance at a time.
#pragma once

#include <signal.h>

namespace varnolt {

class ResizeSignal {
 public:
  ResizeSignal();   // installs the handler
  ~ResizeSignal();  // puts the previous handler back
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // Readable after a resize; emptied by take() and clearWake().
  int fd() const;
  // True when a resize arrived since the last call; a read of the descriptor
  // only then. The terminal's size is to be asked after it.
  bool take();
  // Empties the descriptor once a poll() found it readable: a byte the handler
  // wrote after a take() had already seen its flag would otherwise keep it so.
  void clearWake();

 private:
  struct sigaction previous_ {};
};

}  // namespace varnolt
