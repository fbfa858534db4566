#include "platform/sound/tone_player.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_request.h"
#include "platform/sound/music.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::milliseconds;

constexpr size_t kMaxChunkFrames = kSampleRate / 50;  // 20 ms
// How long either thread blocks at most before it looks again (exit requests,
// a stop, a hung sink).
constexpr milliseconds kMaxBlock{20};
constexpr milliseconds kExitPoll{50};
constexpr uint64_t kNobodyWaits = UINT64_MAX;

class SinkTonePlayer final : public TonePlayer {
 public:
  SinkTonePlayer(Sink sink, std::function<void(std::string_view)> notice)
      : sink_(sink), notice_(std::move(notice)), render_([this] { renderLoop(); }) {}

  ~SinkTonePlayer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    render_.join();
    sink_.ops->close(sink_.state);
  }

  void playMusic(std::string_view music) override {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    std::unique_lock lock(mutex_);
    if (sounds) queueSounds(timeline_, *sounds, writeFrame_);
    for (;;) {
      if (pendingNotice_) {
        // Delivered unlocked: the notice may print and redraw.
        std::string text = std::move(*pendingNotice_);
        pendingNotice_.reset();
        lock.unlock();
        notice_(text);
        lock.lock();
      }
      if (requestMayReturn(timeline_, playedFrame_)) return;
      // The render thread wakes us only once the sink has got there.
      wakeAt_ = earliestReturnFrame(timeline_, playedFrame_);
      changed_.wait_for(lock, kExitPoll);
      wakeAt_ = kNobodyWaits;
      throwIfExitRequested();
    }
  }

 private:
  void renderLoop() {
    std::vector<int16_t> buffer(kMaxChunkFrames);
    std::string why;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      long room = sink_.ops->waitWritable(sink_.state, kMaxBlock, &why);
      if (room > 0) {
        const size_t frames = std::min(static_cast<size_t>(room), kMaxChunkFrames);
        {
          std::lock_guard lock(mutex_);
          renderTimeline(timeline_, writeFrame_, std::span(buffer.data(), frames));
          writeFrame_ += frames;
        }
        if (!sink_.ops->write(sink_.state, buffer.data(), frames, &why)) room = -1;
      }
      if (room < 0) {
        fallBackToClock(why);
        continue;
      }
      const uint64_t played = sink_.ops->playedFrames(sink_.state);
      bool due = false;
      {
        std::lock_guard lock(mutex_);
        playedFrame_ = std::max(playedFrame_, played);
        dropPlayed(timeline_, playedFrame_);
        due = playedFrame_ >= wakeAt_;
      }
      if (due) changed_.notify_all();
    }
  }

  // The sink failed: go on in silence from where it stood, and say so once.
  void fallBackToClock(const std::string& why) {
    sink_.ops->close(sink_.state);
    std::lock_guard lock(mutex_);
    sink_ = openClockSink(playedFrame_, writeFrame_);
    pendingNotice_ = "Sound is off: " + why;
    changed_.notify_all();
  }

  Sink sink_;  // owned by the render thread once it runs
  std::function<void(std::string_view)> notice_;
  ToneState state_;  // the program thread's alone

  std::mutex mutex_;
  std::condition_variable changed_;
  Timeline timeline_;
  uint64_t writeFrame_ = 0;   // frames rendered and handed to the sink
  uint64_t playedFrame_ = 0;  // frames the sink reports heard
  std::optional<std::string> pendingNotice_;
  uint64_t wakeAt_ = kNobodyWaits;  // the played frame a waiting request needs
  bool stop_ = false;

  std::thread render_;  // last: starts once everything above is ready
};

}  // namespace

std::unique_ptr<TonePlayer> makeSinkTonePlayer(Sink sink,
                                               std::function<void(std::string_view)> notice) {
  return std::make_unique<SinkTonePlayer>(sink, std::move(notice));
}

}  // namespace varnolt
