#include "platform/exit_request.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "console/seam.h"

namespace varnolt {
namespace {

std::atomic<int> gExitStatus{0};
int gWakePipe[2] = {-1, -1};
std::once_flag gPipeOnce;

void makePipe() {
  if (pipe(gWakePipe) == 0) {
    for (int fd : gWakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
}

void onSignal(int sig) { requestExit(128 + sig); }

}  // namespace

void requestExit(int status) noexcept {
  int expected = 0;
  if (gExitStatus.compare_exchange_strong(expected, status) && gWakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gWakePipe[1], &byte, 1);
  }
}

int pendingExit() noexcept { return gExitStatus.load(); }

void throwIfExitRequested() {
  if (int status = pendingExit(); status != 0) throw ProgramExit{status};
}

int exitWakeFd() noexcept {
  std::call_once(gPipeOnce, makePipe);
  return gWakePipe[0];
}

void installExitSignals() {
  exitWakeFd();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace varnolt
