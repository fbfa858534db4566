// Silence that keeps time: used for --mute and whenever the sound device is
// missing or lost.
#include <algorithm>

#include "platform/sound/paced_clock.h"
#include "platform/sound/sink.h"

namespace varnolt {
namespace {

class ClockSink final : public Sink {
 public:
  ClockSink(uint64_t playedFrame, uint64_t writtenFrame)
      : clock_(startPacedClock(playedFrame, writtenFrame)) {}

  bool played(uint64_t* frames, std::string*) override {
    *frames = pacedPlayed(clock_);
    return true;
  }

  bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string*) override {
    clock_.written = std::max(clock_.written, atFrame + frames.size());
    return true;
  }

  void close(uint64_t) override {}
  uint64_t rewriteMargin() const override { return 0; }

 private:
  PacedClock clock_;
};

}  // namespace

std::unique_ptr<Sink> openClockSink(uint64_t playedFrame, uint64_t writtenFrame) {
  return std::make_unique<ClockSink>(playedFrame, writtenFrame);
}

}  // namespace varnolt
