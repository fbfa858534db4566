// A sleeping thread's wake-up time that another thread may move without
// waking it (a timerfd), beside a self-pipe for news that cannot wait.
#pragma once

#include <chrono>

#include "platform/self_pipe.h"

namespace varnolt {

class WakeTimer {
 public:
  WakeTimer() noexcept;
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // False when no timer or pipe could be made: then nothing here works.
  bool usable() const { return timer_ >= 0 && pipe_.read >= 0; }
  // The next wake-up; from any thread. One already past wakes at once.
  void setFor(std::chrono::steady_clock::time_point when) noexcept;
  // Wakes the sleeper now, or its next sleep at once.
  void wake() const noexcept { wakeSelfPipe(pipe_); }
  // Until the wake-up time last set has come or wake() was called.
  void sleep() noexcept;

 private:
  int timer_ = -1;
  SelfPipe pipe_;
};

}  // namespace varnolt
