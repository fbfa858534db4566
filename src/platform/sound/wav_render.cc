#include "platform/sound/wav_render.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/sound/music.h"
#include "platform/sound/sink.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

// The frames the requests sound, from `state` on (which they move on).
template <typename Request>
uint64_t framesOf(std::span<const Request> requests, ToneState& state) {
  uint64_t frames = 0;
  for (std::string_view request : requests) {
    const std::optional<std::vector<Sound>> sounds = parseMusic(request, state);
    if (!sounds) continue;
    for (const Sound& sound : *sounds)
      frames += static_cast<uint64_t>(sound.toneSteps + sound.tailSteps) * kStepFrames;
  }
  return frames;
}

// Writes each request's sounds into the WAV sink as soon as they are parsed;
// the sink's own clock is never asked, so nothing waits for it.
class WavRenderer {
 public:
  explicit WavRenderer(std::unique_ptr<Sink> sink) : sink_(std::move(sink)) {}
  ~WavRenderer() { sink_->close(frames_); }
  WavRenderer(const WavRenderer&) = delete;
  WavRenderer& operator=(const WavRenderer&) = delete;

  bool play(std::string_view music, std::string* why) {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    if (!sounds || sounds->empty()) return true;
    Timeline timeline;
    queueSounds(timeline, *sounds, frames_);
    std::vector<std::int16_t> samples(timeline.end - frames_);
    renderTimeline(timeline, frames_, samples, table_);
    if (!sink_->write(frames_, samples, why)) return false;
    frames_ = timeline.end;
    return true;
  }

 private:
  std::unique_ptr<Sink> sink_;
  ToneState state_;
  ToneTable table_;
  std::uint64_t frames_ = 0;
};

template <typename Request>
bool playAll(WavRenderer& renderer, std::span<const Request> requests, std::string* why) {
  for (std::string_view request : requests)
    if (!renderer.play(request, why)) return false;
  return true;
}

}  // namespace

std::optional<std::string> renderWav(const std::string& path, std::span<const std::string> setup,
                                     std::span<const std::string_view> pass, int repeats) {
  // Measured before any file is made. Every pass after the first starts from
  // the state the one before it left, so all of them last as long as the second.
  ToneState state;
  const uint64_t before = framesOf(setup, state);
  const uint64_t first = framesOf(pass, state);
  const uint64_t each = framesOf(pass, state);
  const uint64_t room = kMaxWavDataBytes / 2;
  const uint64_t fitting = before + first > room ? 0
                           : each == 0           ? UINT64_MAX
                                                 : 1 + (room - before - first) / each;
  if (static_cast<uint64_t>(repeats) > fitting)
    return std::to_string(repeats) + " repeats would pass the 4 GiB a WAV file can hold (" +
           std::to_string(fitting) + " fit)";

  std::string why;
  std::unique_ptr<Sink> sink = openWavSink(path, &why);
  if (!sink) return why;
  bool written = true;
  {
    WavRenderer renderer(std::move(sink));
    written = playAll(renderer, setup, &why);
    for (int i = 0; written && i < repeats; ++i) written = playAll(renderer, pass, &why);
  }
  if (written) return std::nullopt;
  ::unlink(path.c_str());
  return why;
}

}  // namespace varnolt
