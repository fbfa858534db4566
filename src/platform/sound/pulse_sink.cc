// The sound device through the PulseAudio client library (also served by
// PipeWire), loaded on first use. One stream is opened by the player's opener
// thread and kept for the whole run; the render thread feeds it silence ahead
// of what is heard, so a note never waits for the stream to start, and corks
// it while nothing sounds. The server is asked for a short latency, so it
// reads only a little ahead of what is heard: silence queued beyond that is
// replaced in place (an absolute seek) when a sound comes. The played
// position is the stream's interpolated time.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/sound/pulse_client.h"
#include "platform/sound/pulse_library.h"
#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::milliseconds;

// The stream carries the samples as rendered and recorded: 16-bit. Side by
// side, 8-bit samples cost the program and the server more, not less (the
// server turns them into the sink's 16 bits), for half the shared pool.
constexpr pa_sample_format_t kFormat = PA_SAMPLE_S16NE;
constexpr uint32_t kFrameBytes = sizeof(int16_t);
// The most gathered into one shared block: a second's write, with the
// block's own header, in 24 pages. A block's pages stay resident once
// touched, and a block is held till the server has played all of it, so the
// smaller the blocks, the fewer pages of the pool stay resident; but the
// server's release of each block wakes the library's thread, once a block.
constexpr size_t kPieceBytes = 24 * 4096 - 256;

// The render thread writes by the clock, not when asked: a large request size
// keeps the server's requests, and the wake-ups they cost, to one every 4 s
// (at 1 s they were a seventh of the library thread's wake-ups while a
// repetition sounds). The server splits the target length into twice the
// request size and twice the device latency, so this asks for 25 ms at the
// device: the server's own work follows that latency (at 10 ms it costs about
// twice as much), and it is still short enough to replace queued silence close
// ahead. At 30 ms, 10 ms short of the rewrite margin, one element of a 30 s
// run started 10 ms late.
constexpr uint32_t kRequestBytes = kSampleRate * kFrameBytes * 4;  // 4 s
constexpr uint32_t kDeviceBytes = kSampleRate / 40 * kFrameBytes;  // 25 ms
constexpr uint32_t kTargetBytes = 2 * (kRequestBytes + kDeviceBytes);
// After an underrun the stream starts again once this much is queued.
constexpr uint32_t kRestartBytes = kSampleRate / 50 * kFrameBytes;  // 20 ms
// Beyond what the server has already mixed for the device (the device
// latency) plus the way there: sound written inside what is mixed needs the
// server to rewind, which is not dependable, so the margin stays at least
// 10 ms above the device latency.
constexpr uint64_t kRewriteMargin = kSampleRate * 40 / 1000;
// The played position is interpolated on the local clock from the server's
// timing reports, asked for on the library's own loop: soon after the stream
// starts, is corked or is uncorked (10 ms, then twice as long each time), then
// every 2 s while it plays and not at all once a few have come while it is
// corked, so nothing wakes at the prompt. (The library's automatic reports go
// on while corked.) Between reports the interpolation keeps every element
// exact at the null sink's monitor; one report every 2 s rather than two a
// second takes 3 wake-ups a second off the library's thread.
constexpr pa_usec_t kTimingFirstUsec = 10'000;
constexpr pa_usec_t kTimingSettledUsec = 2'000'000;
constexpr int kReportsWhileCorked = 3;
// The interpolation settles over the stream's first seconds: corked before,
// its clock ran on through the cork and then stood still for seconds after
// it, so the device was given up (corked 1-1.5 s after the start: in 4 runs
// of 4; 2 s: 1 of 2; 3 s: none of 3).
constexpr milliseconds kSettleTime{4000};

class PulseSink final : public Sink {
 public:
  PulseSink(const PulseLibrary& library, milliseconds timeout, std::stop_token stop)
      : pa_(library), timeout_(timeout), stop_(std::move(stop)) {}
  ~PulseSink() override { release(); }

  bool connect(std::string* why);
  bool openStream(std::string* why);

  bool played(uint64_t* frames, std::string* why) override {
    pa_.threaded_mainloop_lock(loop_);
    const bool ok = healthy(why);
    pa_usec_t usec = 0;
    // Before the first timing update there is no position yet: keep the last.
    if (ok && started_ && pa_.stream_get_time(stream_, &usec) == 0) {
      const uint64_t heard = origin_ + usec * kSampleRate / 1'000'000;
      played_ = std::max(played_, std::min(heard, written_));
    }
    *frames = played_;
    pa_.threaded_mainloop_unlock(loop_);
    return ok;
  }

  // Writes that follow one another are converted straight into one of the
  // library's shared blocks, which goes to the server whole: when it is
  // full, when a write lands elsewhere, or on a flush.
  bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string* why) override {
    pa_.threaded_mainloop_lock(loop_);
    if (!started_) {
      started_ = true;
      origin_ = writeEnd_ = written_ = played_ = atFrame;
    }
    bool ok = usable(why);
    if (ok && piece_ && atFrame != pieceAt_ + pieceFrames_) ok = sendPiece(why);
    while (ok && !frames.empty()) {
      if (!piece_) ok = beginPiece(atFrame, why);
      if (!ok) break;
      const size_t count = std::min<size_t>(frames.size(), pieceRoom_ - pieceFrames_);
      std::memcpy(piece_ + pieceFrames_ * kFrameBytes, frames.data(), count * kFrameBytes);
      pieceFrames_ += count;
      atFrame += count;
      frames = frames.subspan(count);
      if (pieceFrames_ == pieceRoom_) ok = sendPiece(why);
    }
    pa_.threaded_mainloop_unlock(loop_);
    return ok;
  }

  bool flush(std::string* why) override {
    pa_.threaded_mainloop_lock(loop_);
    bool ok = usable(why);
    if (ok && piece_) ok = sendPiece(why);
    pa_.threaded_mainloop_unlock(loop_);
    return ok;
  }

  void close(uint64_t) override { release(); }
  uint64_t rewriteMargin() const override { return kRewriteMargin; }
  bool canPause() const override { return true; }
  milliseconds settleTime() const override { return kSettleTime; }

  // Corks the stream: the server neither asks for data nor plays, so neither
  // it nor this program wakes while nothing sounds.
  bool setPaused(bool paused, std::string* why) override {
    pa_.threaded_mainloop_lock(loop_);
    bool ok = usable(why);
    if (ok && piece_) ok = sendPiece(why);
    if (ok) {
      pa_operation* operation = pa_.stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr);
      if (operation) {
        pa_.operation_unref(operation);
        paused_ = paused;
        startTimingReports();
      } else {
        *why = "the sound stream failed (" + errorText() + ")";
        ok = false;
      }
    }
    pa_.threaded_mainloop_unlock(loop_);
    return ok;
  }

 private:
  static void onContextState(pa_context*, void* data) { static_cast<PulseSink*>(data)->wakeUp(); }
  static void onStreamState(pa_stream*, void* data) { static_cast<PulseSink*>(data)->wakeUp(); }
  static void onTimingDue(pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
    static_cast<PulseSink*>(data)->askForTiming();
  }

  // With the loop locked, on a start, a cork or an uncork: one report at once,
  // so the interpolation learns whether the stream plays (without one it runs
  // on through a cork), then more soon after, or none while corked.
  void startTimingReports() {
    askForTimingNow();
    if (!timer_) return;
    timingEvery_ = kTimingFirstUsec;
    reportsWhileCorked_ = 0;
    pa_.context_rttime_restart(context_, timer_, pa_.rtclock_now() + timingEvery_);
  }

  // With the loop locked; the answer updates the interpolation by itself.
  void askForTimingNow() {
    if (pa_operation* operation = pa_.stream_update_timing_info(stream_, nullptr, nullptr)) {
      pa_.operation_unref(operation);
    }
  }

  // On the library's loop, which holds its lock.
  void askForTiming() {
    if (pa_.stream_get_state(stream_) != PA_STREAM_READY) return;
    if (paused_ && ++reportsWhileCorked_ > kReportsWhileCorked) return;
    askForTimingNow();
    timingEvery_ = std::min(2 * timingEvery_, kTimingSettledUsec);
    pa_.context_rttime_restart(context_, timer_, pa_.rtclock_now() + timingEvery_);
  }

  void freeTimer() {
    if (!timer_) return;
    pa_.threaded_mainloop_lock(loop_);
    pa_.threaded_mainloop_get_api(loop_)->time_free(timer_);
    timer_ = nullptr;
    pa_.threaded_mainloop_unlock(loop_);
  }

  void wakeUp() {
    {
      std::lock_guard lock(mutex_);
      wake_ = true;
    }
    changed_.notify_one();
  }

  std::string errorText() { return pulseError(pa_, context_); }

  // With the loop locked: a block from the library to convert into, for the
  // frames from `atFrame` on.
  bool beginPiece(uint64_t atFrame, std::string* why) {
    void* data = nullptr;
    size_t bytes = kPieceBytes;
    if (pa_.stream_begin_write(stream_, &data, &bytes) < 0 || !data || bytes < kFrameBytes) {
      *why = "the sound stream failed (" + errorText() + ")";
      return false;
    }
    piece_ = static_cast<uint8_t*>(data);
    pieceRoom_ = bytes / kFrameBytes;
    pieceAt_ = atFrame;
    pieceFrames_ = 0;
    return true;
  }

  // With the loop locked: the piece to the server, right after the last one
  // sent or over frames sent before.
  bool sendPiece(std::string* why) {
    const bool next = pieceAt_ == writeEnd_;
    const int64_t offset = next ? 0 : static_cast<int64_t>((pieceAt_ - origin_) * kFrameBytes);
    uint8_t* const data = piece_;
    piece_ = nullptr;  // the library's now, sent or not
    if (pa_.stream_write(stream_, data, pieceFrames_ * kFrameBytes, nullptr, offset,
                         next ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE) < 0) {
      *why = "the sound stream failed (" + errorText() + ")";
      return false;
    }
    writeEnd_ = pieceAt_ + pieceFrames_;
    written_ = std::max(written_, writeEnd_);
    return true;
  }

  // With the loop locked: healthy(), and a piece being gathered is forgotten
  // once the stream has gone, which takes its block with it.
  bool usable(std::string* why) {
    if (healthy(why)) return true;
    piece_ = nullptr;
    return false;
  }

  // With the loop locked: false and *why once the server or the stream is gone.
  bool healthy(std::string* why) {
    if (pa_.context_get_state(context_) != PA_CONTEXT_READY) {
      *why = "the sound server went away (" + errorText() + ")";
      return false;
    }
    if (pa_.stream_get_state(stream_) != PA_STREAM_READY) {
      *why = "the sound stream failed (" + errorText() + ")";
      return false;
    }
    return true;
  }

  // Waits, with the loop unlocked, until `settled` holds; false on timeout or
  // when asked to stop.
  template <typename Settled>
  bool waitUntil(Settled settled) {
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        wake_ = false;
      }
      pa_.threaded_mainloop_lock(loop_);
      const bool done = settled();
      pa_.threaded_mainloop_unlock(loop_);
      if (done) return true;
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, stop_, deadline, [&] { return wake_; })) return false;
    }
  }

  void release() {
    piece_ = nullptr;  // freed with the stream
    freeTimer();
    pulseRelease(pa_, loop_, context_, stream_);
  }
  PulseWait wait() {
    return [this](const std::function<bool()>& settled) { return waitUntil(settled); };
  }

  const PulseLibrary& pa_;
  milliseconds timeout_;
  std::stop_token stop_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  // The stream's byte 0 is frame `origin_`, the first one written.
  bool started_ = false;
  uint64_t origin_ = 0;
  uint64_t writeEnd_ = 0;  // where the last write ended
  uint64_t written_ = 0;   // the furthest frame ever written
  uint64_t played_ = 0;
  // The piece being gathered: frames from pieceAt_ converted into the
  // library's block at piece_, room for pieceRoom_; null when there is none.
  uint8_t* piece_ = nullptr;
  uint64_t pieceAt_ = 0;
  size_t pieceFrames_ = 0;
  size_t pieceRoom_ = 0;
  bool paused_ = false;
  pa_time_event* timer_ = nullptr;  // when to ask for the next timing report
  pa_usec_t timingEvery_ = kTimingFirstUsec;
  int reportsWhileCorked_ = 0;
  // Wakes a connect waiting for the server; the library's callbacks only set `wake_`.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool wake_ = false;
};

bool PulseSink::connect(std::string* why) {
  return pulseConnect(pa_, loop_, context_, onContextState, this, wait(), why);
}

bool PulseSink::openStream(std::string* why) {
  const pa_sample_spec spec{kFormat, kSampleRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = kTargetBytes;
  attr.prebuf = kRestartBytes;
  attr.minreq = kRequestBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);

  pa_.threaded_mainloop_lock(loop_);
  stream_ = pa_.stream_new(context_, "Morse tones", &spec, nullptr);
  bool ok = stream_ != nullptr;
  if (ok) {
    pa_.stream_set_state_callback(stream_, onStreamState, this);
    ok = pa_.stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
  }
  if (!ok) *why = "cannot open a sound stream (" + errorText() + ")";
  pa_.threaded_mainloop_unlock(loop_);
  if (!ok) return false;

  if (!pulseAwaitStream(pa_, loop_, context_, stream_, wait(), "cannot open a sound stream", why)) {
    return false;
  }
  pa_.threaded_mainloop_lock(loop_);
  timer_ = pa_.context_rttime_new(context_, PA_USEC_INVALID, onTimingDue, this);
  startTimingReports();
  pa_.threaded_mainloop_unlock(loop_);
  return true;
}

}  // namespace

std::unique_ptr<Sink> openPulseSink(std::string* why, milliseconds timeout, std::stop_token stop) {
  const PulseLibrary* library = loadPulseLibrary(why);
  if (!library) return nullptr;
  auto sink = std::make_unique<PulseSink>(*library, timeout, std::move(stop));
  if (!sink->connect(why) || !sink->openStream(why)) return nullptr;
  return sink;
}

}  // namespace varnolt
