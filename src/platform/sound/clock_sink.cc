// Silence that keeps time: used for --mute and whenever the sound device is
// missing or lost.
#include "platform/sound/paced_clock.h"
#include "platform/sound/sink.h"

namespace varnolt {
namespace {

long waitWritable(void* state, std::chrono::milliseconds maxWait, std::string*) {
  return pacedWaitWritable(*static_cast<PacedClock*>(state), maxWait);
}

bool write(void* state, const int16_t*, size_t count, std::string*) {
  static_cast<PacedClock*>(state)->written += count;
  return true;
}

uint64_t playedFrames(void* state) { return pacedPlayed(*static_cast<PacedClock*>(state)); }

void close(void* state) { delete static_cast<PacedClock*>(state); }

constexpr SinkOps kClockOps{waitWritable, write, playedFrames, close};

}  // namespace

Sink openClockSink(uint64_t playedFrame, uint64_t writtenFrame) {
  return {&kClockOps, new PacedClock(startPacedClock(playedFrame, writtenFrame))};
}

}  // namespace varnolt
