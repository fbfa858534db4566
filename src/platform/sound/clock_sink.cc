// Silence that keeps time: used for --mute and whenever the sound device is
// missing or lost.
#include <algorithm>

#include "platform/sound/paced_clock.h"
#include "platform/sound/sink.h"

namespace varnolt {
namespace {

bool played(void* state, uint64_t* frames, std::string*) {
  *frames = pacedPlayed(*static_cast<PacedClock*>(state));
  return true;
}

bool write(void* state, uint64_t atFrame, const int16_t*, size_t count, std::string*) {
  auto& clock = *static_cast<PacedClock*>(state);
  clock.written = std::max(clock.written, atFrame + count);
  return true;
}

void close(void* state, uint64_t) { delete static_cast<PacedClock*>(state); }

constexpr SinkOps kClockOps{played, write, close, 0};

}  // namespace

Sink openClockSink(uint64_t playedFrame, uint64_t writtenFrame) {
  return {&kClockOps, new PacedClock(startPacedClock(playedFrame, writtenFrame))};
}

}  // namespace varnolt
