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
using std::chrono::steady_clock;

// Silence written ahead of the frame heard, so the sink never runs dry; a new
// sound is written over it. While sounds are queued the lead rides out a busy
// machine; while idle a long one lets the render thread sleep.
constexpr uint64_t kBusyLead = kSampleRate / 5;  // 200 ms
constexpr uint64_t kIdleLead = kSampleRate * 2;  // 2 s
constexpr size_t kChunkFrames = kSampleRate / 2;
// Sound is written in short pieces, so the first piece of a sound placed just
// ahead of the frame heard reaches the sink in time even on a slow machine.
constexpr size_t kSoundChunkFrames = kSampleRate / 40;  // 25 ms
// While sounds are queued the render thread looks at the sink at least this
// often, so a failing device is noticed within about one element.
constexpr milliseconds kBusyLook{100};
// A sink whose clock has stood still this long with frames to play is lost.
constexpr milliseconds kStallLimit{2000};
constexpr milliseconds kRetryEvery{2000};
// A waiting request is woken by the render thread when an exit is asked for
// (it looks at least every kBusyLook while sounds are queued); this is only a
// fallback.
constexpr milliseconds kExitPoll{500};
constexpr uint64_t kNobodyWaits = UINT64_MAX;

uint64_t framesIn(steady_clock::duration elapsed) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return ns <= 0 ? 0 : static_cast<uint64_t>(ns) * kSampleRate / 1'000'000'000;
}

steady_clock::duration timeOf(uint64_t frames) {
  // Rounded up, so a wake-up is never early by a fraction of a frame.
  return std::chrono::nanoseconds((frames * 1'000'000'000 + kSampleRate - 1) / kSampleRate);
}

class SinkTonePlayer final : public TonePlayer {
 public:
  SinkTonePlayer(Sink sink, std::function<void(std::string_view)> notice, ReopenSink reopen)
      : sink_(sink ? sink : openClockSink()),
        notice_(std::move(notice)),
        reopen_(std::move(reopen)),
        lost_(!sink),
        render_([this] { renderLoop(); }) {}

  ~SinkTonePlayer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    render_.join();
    uint64_t played = playedFrame_;
    std::string ignored;
    sink_.ops->played(sink_.state, &played, &ignored);
    sink_.ops->close(sink_.state, std::max(played, timeline_.end));
    // A failure no request has passed on yet is still told.
    if (pendingNotice_) notice_(*pendingNotice_);
  }

  void playMusic(std::string_view music) override {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    std::unique_lock lock(mutex_);
    if (sounds && !sounds->empty()) {
      if (lost_ && reopen_ && quiet() && steady_clock::now() >= nextRetry_) {
        retryWanted_ = true;
        changed_.notify_all();
        waitUntil(lock, [&] { return !retryWanted_; });
      }
      incoming_.insert(incoming_.end(), sounds->begin(), sounds->end());
      changed_.notify_all();
    }
    waitUntil(lock, [&] {
      // The render thread places new sounds on the timeline first.
      if (!incoming_.empty()) return false;
      if (requestMayReturn(timeline_, playedFrame_)) return true;
      // It wakes us only once the sink has got there; it may be asleep with
      // a later wake-up in mind, so it is told when to look.
      const uint64_t due = earliestReturnFrame(timeline_, playedFrame_);
      if (due != wakeAt_) {
        wakeAt_ = due;
        changed_.notify_all();
      }
      return false;
    });
  }

 private:
  // On the program thread: waits until `done` holds, passing on notices and
  // leaving for an exit request.
  template <typename Done>
  void waitUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
      if (pendingNotice_) {
        // Delivered unlocked: the notice may print and redraw.
        std::string text = std::move(*pendingNotice_);
        pendingNotice_.reset();
        lock.unlock();
        notice_(text);
        lock.lock();
      }
      if (done()) return;
      changed_.wait_for(lock, kExitPoll);
      throwIfExitRequested();
    }
  }

  // Nothing queued is left to hear.
  bool quiet() const {
    return incoming_.empty() &&
           timeline_.end <= playedFrame_ + framesIn(steady_clock::now() - playedAt_);
  }

  void renderLoop() {
    std::vector<int16_t> buffer(kChunkFrames);
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (pendingExit() != 0) changed_.notify_all();
      if (retryWanted_) {
        reopenDevice(lock);
        continue;
      }
      std::string why;
      if (!step(buffer, &why)) {
        fallBack(why);
        continue;
      }
      if (incoming_.empty()) changed_.wait_until(lock, nextWake());
    }
  }

  // One look at the sink: how far it has played, new sounds placed, the
  // waiting request woken when due, and the lead topped up.
  bool step(std::vector<int16_t>& buffer, std::string* why) {
    uint64_t played = playedFrame_;
    if (!sink_.ops->played(sink_.state, &played, why)) return false;
    const auto now = steady_clock::now();
    if (played > playedFrame_) {
      playedFrame_ = played;
      lastAdvance_ = now;
    } else if (writeFrame_ > playedFrame_ && now - lastAdvance_ > kStallLimit) {
      *why = "the sound device stopped playing";
      return false;
    }
    playedAt_ = now;
    if (!incoming_.empty()) placeIncoming();
    dropPlayed(timeline_, playedFrame_);
    if (playedFrame_ >= wakeAt_) {
      wakeAt_ = kNobodyWaits;
      changed_.notify_all();
    }
    return fill(buffer, why);
  }

  // New sounds go right after those queued, or as soon as the sink can still
  // take them whole; the silence already written there is written over.
  void placeIncoming() {
    const uint64_t open = std::min(writeFrame_, playedFrame_ + sink_.ops->rewriteMargin);
    const uint64_t start = std::max(timeline_.end, open);
    queueSounds(timeline_, incoming_, open);
    incoming_.clear();
    writeFrame_ = std::min(writeFrame_, start);
    changed_.notify_all();
  }

  uint64_t lead() const { return timeline_.segments.empty() ? kIdleLead : kBusyLead; }

  // Writes what is queued, and silence up to the lead once the lead has run
  // half down: few, large writes.
  bool fill(std::vector<int16_t>& buffer, std::string* why) {
    const uint64_t target = std::max(timeline_.end, playedFrame_ + lead());
    if (writeFrame_ >= timeline_.end && writeFrame_ > playedFrame_ + lead() / 2) return true;
    while (writeFrame_ < target) {
      const size_t most = writeFrame_ < timeline_.end ? kSoundChunkFrames : buffer.size();
      const size_t frames = static_cast<size_t>(std::min<uint64_t>(target - writeFrame_, most));
      const std::span<int16_t> chunk(buffer.data(), frames);
      renderTimeline(timeline_, writeFrame_, chunk);
      if (!sink_.ops->write(sink_.state, writeFrame_, chunk.data(), frames, why)) return false;
      writeFrame_ += frames;
    }
    return true;
  }

  // When the lead runs half down or a waiting request is due, whichever is
  // first; while sounds are queued, not later than kBusyLook.
  steady_clock::time_point nextWake() const {
    const uint64_t topUp = writeFrame_ - std::min(writeFrame_, lead() / 2);
    const uint64_t frame = std::max(std::min(topUp, wakeAt_), playedFrame_);
    auto wake = playedAt_ + timeOf(frame - playedFrame_);
    if (!timeline_.segments.empty()) wake = std::min(wake, steady_clock::now() + kBusyLook);
    return wake;
  }

  // The sink failed: go on in silence from where it stood, and say so once.
  void fallBack(const std::string& why) {
    const auto now = steady_clock::now();
    const uint64_t heard = std::min(writeFrame_, playedFrame_ + framesIn(now - playedAt_));
    sink_.ops->close(sink_.state, writeFrame_);
    sink_ = openClockSink(heard, writeFrame_);
    lost_ = true;
    nextRetry_ = now + kRetryEvery;
    lastAdvance_ = now;
    pendingNotice_ = "Sound is off: " + why;
    changed_.notify_all();
  }

  // Asked for by a request while nothing sounds. The device takes over at the
  // frame heard now; the silence written ahead to the stand-in goes with it.
  void reopenDevice(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::string why;
    const Sink device = reopen_(&why);
    lock.lock();
    retryWanted_ = false;
    const auto now = steady_clock::now();
    nextRetry_ = now + kRetryEvery;
    if (device) {
      uint64_t played = playedFrame_;
      std::string ignored;
      sink_.ops->played(sink_.state, &played, &ignored);
      sink_.ops->close(sink_.state, played);
      sink_ = device;
      playedFrame_ = std::max(playedFrame_, played);
      writeFrame_ = std::max(playedFrame_, timeline_.end);
      playedAt_ = lastAdvance_ = now;
      lost_ = false;
    }
    changed_.notify_all();
  }

  Sink sink_;  // owned by the render thread once it runs
  std::function<void(std::string_view)> notice_;
  ReopenSink reopen_;
  ToneState state_;  // the program thread's alone

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Sound> incoming_;  // queued by the program thread, placed by the render thread
  Timeline timeline_;
  uint64_t writeFrame_ = 0;   // where the next frame handed to the sink goes
  uint64_t playedFrame_ = 0;  // frames the sink reports heard
  steady_clock::time_point playedAt_ = steady_clock::now();     // when that was asked
  steady_clock::time_point lastAdvance_ = steady_clock::now();  // when it last moved
  std::optional<std::string> pendingNotice_;
  uint64_t wakeAt_ = kNobodyWaits;  // the played frame a waiting request needs
  bool lost_ = false;               // sound goes to the stand-in clock
  steady_clock::time_point nextRetry_ = steady_clock::now() + kRetryEvery;
  bool retryWanted_ = false;
  bool stop_ = false;

  std::thread render_;  // last: starts once everything above is ready
};

}  // namespace

std::unique_ptr<TonePlayer> makeSinkTonePlayer(Sink sink,
                                               std::function<void(std::string_view)> notice,
                                               ReopenSink reopen) {
  return std::make_unique<SinkTonePlayer>(sink, std::move(notice), std::move(reopen));
}

}  // namespace varnolt
