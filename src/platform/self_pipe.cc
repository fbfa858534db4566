/*
 * Opens, wakes, empties and closes a non-blocking pipe whose waiting bytes mean only that a
 * wake-up is pending, so one drain clears however many wakes piled up.
 */
#include "platform/self_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnolt {

SelfPipe openSelfPipe() noexcept {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return {fds[0], fds[1]};
}

void wakeSelfPipe(const SelfPipe& pipe) noexcept {
  if (pipe.write < 0) return;
  const int saved = errno;
  const char byte = 1;
  // A full pipe refuses the byte, which loses nothing: the read end is already readable.
  [[maybe_unused]] ssize_t n = ::write(pipe.write, &byte, 1);
  errno = saved;
}

bool drainSelfPipe(const SelfPipe& pipe) noexcept {
  char buffer[64];
  bool any = false;
  while (pipe.read >= 0 && ::read(pipe.read, buffer, sizeof buffer) > 0) any = true;
  return any;
}

void closeSelfPipe(SelfPipe& pipe) noexcept {
  if (pipe.read >= 0) ::close(pipe.read);
  if (pipe.write >= 0) ::close(pipe.write);
  pipe = {};
}

}  // namespace varnolt
