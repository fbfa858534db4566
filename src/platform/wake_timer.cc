/*
 * Parks a thread in poll() on two descriptors: a timerfd that setFor() re-arms without waking the
 * sleeper, and a self-pipe that wake() signals to end the sleep early.
 */
#include "platform/wake_timer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace varnolt {

WakeTimer::WakeTimer() noexcept
    : timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), pipe_(openSelfPipe()) {}

WakeTimer::~WakeTimer() {
  if (timer_ >= 0) ::close(timer_);
  closeSelfPipe(pipe_);
}

void WakeTimer::setFor(std::chrono::steady_clock::time_point when) noexcept {
  if (timer_ < 0) return;
  // The steady clock is CLOCK_MONOTONIC; a zero time would disarm the timer.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  // At least 1 ns; 2.5 s splits into tv_sec 2 and tv_nsec 500,000,000.
  const int64_t at = ns.count() > 0 ? ns.count() : 1;
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  spec.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
  timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void WakeTimer::sleep() noexcept {
  pollfd fds[2] = {{pipe_.read, POLLIN, 0}, {timer_, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  drainSelfPipe(pipe_);
  // Reading clears the expiry, which would otherwise end the next sleep at once; TFD_NONBLOCK
  // keeps this from hanging when only the pipe fired.
  uint64_t expirations = 0;
  [[maybe_unused]] ssize_t n = ::read(timer_, &expirations, sizeof expirations);
}

}  // namespace varnolt
