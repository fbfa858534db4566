#include "platform/sound/wav_render.h"

#include <vector>

#include "platform/sound/music.h"
#include "platform/sound/sink.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

// Writes each request's sounds into the WAV sink as soon as they are parsed;
// the sink's own clock is never asked, so nothing waits for it.
class WavRenderer final : public TonePlayer {
 public:
  explicit WavRenderer(std::unique_ptr<Sink> sink) : sink_(std::move(sink)) {}

  ~WavRenderer() override { sink_->close(frames_); }

  void playMusic(std::string_view music) override {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    if (!sounds || sounds->empty()) return;
    Timeline timeline;
    queueSounds(timeline, *sounds, frames_);
    std::vector<std::int16_t> samples(timeline.end - frames_);
    renderTimeline(timeline, frames_, samples);
    std::string why;
    sink_->write(frames_, samples, &why);
    frames_ = timeline.end;
  }

 private:
  std::unique_ptr<Sink> sink_;
  ToneState state_;
  std::uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<TonePlayer> makeWavRenderer(const std::string& path, std::string* error) {
  std::unique_ptr<Sink> sink = openWavSink(path, error);
  if (!sink) return nullptr;
  return std::make_unique<WavRenderer>(std::move(sink));
}

}  // namespace varnolt
