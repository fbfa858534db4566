#include "platform/sound/paced_clock.h"

#include <algorithm>

#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::steady_clock;

uint64_t framesSince(const PacedClock& clock, steady_clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - clock.origin);
  return clock.originFrame + static_cast<uint64_t>(elapsed.count()) * kSampleRate / 1'000'000'000;
}

}  // namespace

PacedClock startPacedClock(uint64_t playedFrame, uint64_t writtenFrame) {
  return {steady_clock::now(), playedFrame, std::max(playedFrame, writtenFrame)};
}

uint64_t pacedPlayed(PacedClock& clock) {
  const auto now = steady_clock::now();
  const uint64_t heard = framesSince(clock, now);
  if (heard <= clock.written) return heard;
  // The writer fell behind: the listener heard a gap, and time goes on from
  // what was written.
  clock.origin = now;
  clock.originFrame = clock.written;
  return clock.written;
}

}  // namespace varnolt
