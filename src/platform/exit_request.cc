#include "platform/exit_request.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include "console/seam.h"
#include "platform/self_pipe.h"

namespace varnolt {
namespace {

std::atomic<int> gExitStatus{0};
std::atomic<bool> gExitAtOnce{false};
SelfPipe gWakePipe;
std::once_flag gPipeOnce;

void makePipe() { gWakePipe = openSelfPipe(); }

// The signals whose default action ends the program. Each is caught so that
// the program unwinds, puts the terminal back and closes its sound file, then
// ends with 128 + the signal's number.
constexpr int kEndingSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Faults and abort(). Sent from outside, they unwind like the others; a real
// fault (or the program's own abort()) cannot be unwound, so the terminal is
// put back in the handler and the signal goes on to the handler that was
// there before (the default, or a sanitizer's report).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
struct sigaction gFaultSaved[std::size(kFaultSignals)];

struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios modes{};
  char text[512]{};
  size_t length = 0;
};
EmergencyRestore gRestore;

void onSignal(int sig) { requestExit(128 + sig); }

void onFault(int sig, siginfo_t* info, void*) {
  // kill() or sigqueue() from another process: the program is sound and unwinds.
  if (info != nullptr && info->si_code <= 0 && info->si_pid != getpid()) {
    requestExit(128 + sig);
    return;
  }
  if (gRestore.armed.exchange(false)) {
    tcsetattr(gRestore.fd, TCSAFLUSH, &gRestore.modes);
    [[maybe_unused]] ssize_t n = write(gRestore.fd, gRestore.text, gRestore.length);
  }
  for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
    if (kFaultSignals[i] == sig) sigaction(sig, &gFaultSaved[i], nullptr);
  // Delivered to the earlier handler once this one returns.
  raise(sig);
}

}  // namespace

void requestExit(int status) noexcept {
  int expected = 0;
  if (gExitStatus.compare_exchange_strong(expected, status)) wakeSelfPipe(gWakePipe);
  if (gExitAtOnce.load()) _exit(gExitStatus.load());
}

ExitAtOnce::ExitAtOnce() {
  gExitAtOnce = true;
  // A request that came before is no longer waited for: it is acted on here.
  if (pendingExit() != 0) {
    gExitAtOnce = false;
    throwIfExitRequested();
  }
}

ExitAtOnce::~ExitAtOnce() { gExitAtOnce = false; }

int pendingExit() noexcept { return gExitStatus.load(); }

void throwIfExitRequested() {
  if (int status = pendingExit(); status != 0) throw ProgramExit{status};
}

int exitWakeFd() noexcept {
  std::call_once(gPipeOnce, makePipe);
  return gWakePipe.read;
}

namespace {

// poll() skips a negative fd: a pipe that could not be made never wakes it.
// No limit without `left`.
bool pollWakeOrExit(const SelfPipe& pipe, std::optional<std::chrono::nanoseconds> left) {
  pollfd fds[2] = {{pipe.read, POLLIN, 0}, {exitWakeFd(), POLLIN, 0}};
  timespec timeout{};
  if (left) {
    const auto ns = std::max<std::chrono::nanoseconds::rep>(left->count(), 0);
    timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  }
  const int ready = ::ppoll(fds, 2, left ? &timeout : nullptr, nullptr);
  // Only a wake-up left anything to read: a timeout costs no read.
  if (ready != 0) drainSelfPipe(pipe);
  return ready != 0;
}

}  // namespace

bool sleepUntilWokenOrExit(const SelfPipe& pipe, int timeoutMs) {
  if (timeoutMs < 0) return pollWakeOrExit(pipe, std::nullopt);
  return pollWakeOrExit(pipe, std::chrono::milliseconds(timeoutMs));
}

bool sleepUntilWokenOrExit(const SelfPipe& pipe, std::chrono::steady_clock::time_point deadline) {
  return pollWakeOrExit(pipe, deadline - std::chrono::steady_clock::now());
}

void installExitSignals() {
  exitWakeFd();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) sigaction(sig, &action, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &action, nullptr);
  struct sigaction fault {};
  fault.sa_sigaction = onFault;
  fault.sa_flags = SA_SIGINFO;
  sigemptyset(&fault.sa_mask);
  for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
    sigaction(kFaultSignals[i], &fault, &gFaultSaved[i]);
  // A closed pipe or a file size limit fails the write, which says so, rather
  // than ending the program unannounced.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void armEmergencyRestore(int fd, const termios& modes, std::string_view text) noexcept {
  gRestore.armed = false;
  gRestore.fd = fd;
  gRestore.modes = modes;
  gRestore.length = std::min(text.size(), sizeof gRestore.text);
  std::memcpy(gRestore.text, text.data(), gRestore.length);
  gRestore.armed = true;
}

void disarmEmergencyRestore() noexcept { gRestore.armed = false; }

}  // namespace varnolt
