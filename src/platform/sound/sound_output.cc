#include "platform/sound/sound_output.h"

#include "platform/sound/pulse_library.h"
#include "platform/sound/sink.h"
#include "platform/sound/tone_player.h"

namespace varnolt {
namespace {

// How long an open waits for the server to answer: at start-up a server may
// be slow to start; later tries are made again on every play.
constexpr std::chrono::milliseconds kFirstOpenTimeout{3000};
constexpr std::chrono::milliseconds kReopenTimeout{500};

std::unique_ptr<Sink> openDevice(bool first, std::stop_token stop, std::string* why) {
  return openPulseSink(why, first ? kFirstOpenTimeout : kReopenTimeout, std::move(stop));
}

// A recording that stops is told at once, not at the next play request: a
// failed write passes its reason on from the render thread (outside the
// player's lock, where sink writes happen).
class TellingSink final : public Sink {
 public:
  TellingSink(std::unique_ptr<Sink> inner, std::function<void(std::string_view)> tell)
      : inner_(std::move(inner)), tell_(std::move(tell)) {}

  bool played(uint64_t* frames, std::string* why) override { return inner_->played(frames, why); }
  bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string* why) override {
    return told(inner_->write(atFrame, frames, why), *why);
  }
  bool flush(std::string* why) override { return told(inner_->flush(why), *why); }
  void close(uint64_t endFrame) override { inner_->close(endFrame); }
  uint64_t rewriteMargin() const override { return inner_->rewriteMargin(); }

 private:
  bool told(bool ok, const std::string& why) {
    if (ok) return true;
    if (!told_) tell_("Sound is off: " + why);
    told_ = true;
    return false;
  }

  std::unique_ptr<Sink> inner_;
  std::function<void(std::string_view)> tell_;
  bool told_ = false;
};

}  // namespace

std::unique_ptr<TonePlayer> makeTonePlayer(const SoundOptions& options,
                                           std::function<void(std::string_view)> notice,
                                           std::string* error,
                                           std::function<void(std::string_view)> stopped) {
  std::unique_ptr<Sink> sink;
  std::string why;
  switch (options.mode) {
    case SoundMode::kMute:
      sink = openClockSink();
      break;
    case SoundMode::kWav:
      sink = openWavSink(options.wavPath, &why);
      if (!sink) {
        *error = why;
        return nullptr;
      }
      if (stopped) sink = std::make_unique<TellingSink>(std::move(sink), std::move(stopped));
      break;
    case SoundMode::kDevice:
      quietPulseLog();
      return makeDeviceTonePlayer(openDevice, std::move(notice));
  }
  return makeSinkTonePlayer(std::move(sink), std::move(notice));
}

}  // namespace varnolt
