/*
 * Takes the time of day from the wall clock but measures waits on the steady clock, so setting the
 * system time does not change a wait.
 */
#include "platform/system_clock.h"

#include <poll.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/exit_request.h"

namespace varnolt {

double SystemClock::timeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
  const double fraction = std::chrono::duration<double>(sinceSecond).count();
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  // Rounded down: 23:59:59.999 gives 86399.99, where the nearest hundredth would be 86400.
  return std::floor(seconds * 100.0) / 100.0;
}

void SystemClock::waitSeconds(double seconds) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds));
  for (;;) {
    throwIfExitRequested();
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return;
    // Rounded up, since a last part of a millisecond cut to 0 would make the loop spin until the
    // deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd wake{exitWakeFd(), POLLIN, 0};
    poll(&wake, 1, static_cast<int>(ms));
  }
}

}  // namespace varnolt
