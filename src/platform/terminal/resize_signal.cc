#include "platform/terminal/resize_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnolt {
namespace {

int gPipe[2] = {-1, -1};

void onResize(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

ResizeSignal::ResizeSignal() {
  if (pipe(gPipe) == 0) {
    for (int fd : gPipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_);
}

ResizeSignal::~ResizeSignal() {
  sigaction(SIGWINCH, &previous_, nullptr);
  for (int& fd : gPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int ResizeSignal::fd() const { return gPipe[0]; }

bool ResizeSignal::take() {
  char buffer[64];
  bool any = false;
  while (read(gPipe[0], buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace varnolt
