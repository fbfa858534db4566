// Real-time pacing for sinks without a device clock: frames count as heard as
// the steady clock passes them, up to the last frame written.
#pragma once

#include <chrono>
#include <cstdint>

namespace varnolt {

struct PacedClock {
  std::chrono::steady_clock::time_point origin;  // when `originFrame` was heard
  uint64_t originFrame = 0;
  uint64_t written = 0;  // the end of the frames written so far
};

PacedClock startPacedClock(uint64_t playedFrame, uint64_t writtenFrame);
// Frames heard by now, at most those written.
uint64_t pacedPlayed(PacedClock& clock);

}  // namespace varnolt
