#include "platform/sound/paced_clock.h"

#include <algorithm>
#include <thread>

#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::steady_clock;

constexpr uint64_t kLeadFrames = kSampleRate / 50;    // 20 ms, like a device buffer
constexpr uint64_t kChunkFrames = kSampleRate / 100;  // 10 ms

uint64_t framesSince(const PacedClock& clock, steady_clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - clock.origin);
  return clock.originFrame + static_cast<uint64_t>(elapsed.count()) * kSampleRate / 1'000'000'000;
}

steady_clock::time_point timeOfFrame(const PacedClock& clock, uint64_t frame) {
  const auto ns = (frame - clock.originFrame) * 1'000'000'000 / kSampleRate;
  return clock.origin + std::chrono::nanoseconds(ns);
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

long pacedWaitWritable(PacedClock& clock, std::chrono::milliseconds maxWait) {
  const auto deadline = steady_clock::now() + maxWait;
  for (;;) {
    const uint64_t limit = pacedPlayed(clock) + kLeadFrames;
    const uint64_t room = limit > clock.written ? limit - clock.written : 0;
    if (room >= kChunkFrames) return static_cast<long>(room);
    const auto due = timeOfFrame(clock, clock.written + kChunkFrames - kLeadFrames);
    if (due > deadline) {
      std::this_thread::sleep_until(deadline);
      return 0;
    }
    std::this_thread::sleep_until(due);
  }
}

}  // namespace varnolt
