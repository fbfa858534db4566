// The sound device through the PulseAudio client library (also served by
// PipeWire). One stream is opened at start-up and kept running; the render
// thread feeds it silence while nothing plays, so a note never waits for the
// stream to start. The played position is the stream's interpolated time.
#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kConnectTimeout{3000};
constexpr uint32_t kBufferBytes = kSampleRate / 50 * 2;    // 20 ms
constexpr uint32_t kRequestBytes = kSampleRate / 100 * 2;  // asks for 10 ms at a time

struct PulseSink {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  uint64_t written = 0;
  uint64_t played = 0;
  // Wakes the render thread; the library's callbacks only set `wake`.
  std::mutex mutex;
  std::condition_variable changed;
  bool wake = false;
};

void wakeUp(PulseSink& sink) {
  {
    std::lock_guard lock(sink.mutex);
    sink.wake = true;
  }
  sink.changed.notify_one();
}

void onContextState(pa_context*, void* data) { wakeUp(*static_cast<PulseSink*>(data)); }
void onStreamState(pa_stream*, void* data) { wakeUp(*static_cast<PulseSink*>(data)); }
void onWritable(pa_stream*, size_t, void* data) { wakeUp(*static_cast<PulseSink*>(data)); }

std::string errorText(PulseSink& sink) { return pa_strerror(pa_context_errno(sink.context)); }

// With the loop locked: false and *why once the server or the stream is gone.
bool healthy(PulseSink& sink, std::string* why) {
  if (pa_context_get_state(sink.context) != PA_CONTEXT_READY) {
    *why = "the sound server went away (" + errorText(sink) + ")";
    return false;
  }
  if (pa_stream_get_state(sink.stream) != PA_STREAM_READY) {
    *why = "the sound stream failed (" + errorText(sink) + ")";
    return false;
  }
  return true;
}

long writableFrames(PulseSink& sink, std::string* why) {
  pa_threaded_mainloop_lock(sink.loop);
  long frames = -1;
  if (healthy(sink, why)) {
    const size_t bytes = pa_stream_writable_size(sink.stream);
    frames = bytes == static_cast<size_t>(-1) ? -1 : static_cast<long>(bytes / 2);
    if (frames < 0) *why = "the sound stream failed (" + errorText(sink) + ")";
  }
  pa_threaded_mainloop_unlock(sink.loop);
  return frames;
}

long waitWritable(void* state, milliseconds maxWait, std::string* why) {
  auto& sink = *static_cast<PulseSink*>(state);
  {
    std::lock_guard lock(sink.mutex);
    sink.wake = false;
  }
  const long frames = writableFrames(sink, why);
  if (frames != 0) return frames;
  {
    std::unique_lock lock(sink.mutex);
    sink.changed.wait_for(lock, maxWait, [&] { return sink.wake; });
  }
  return writableFrames(sink, why);
}

bool write(void* state, const int16_t* frames, size_t count, std::string* why) {
  auto& sink = *static_cast<PulseSink*>(state);
  pa_threaded_mainloop_lock(sink.loop);
  bool ok = healthy(sink, why);
  if (ok && pa_stream_write(sink.stream, frames, count * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    *why = "the sound stream failed (" + errorText(sink) + ")";
    ok = false;
  }
  if (ok) sink.written += count;
  pa_threaded_mainloop_unlock(sink.loop);
  return ok;
}

uint64_t playedFrames(void* state) {
  auto& sink = *static_cast<PulseSink*>(state);
  pa_threaded_mainloop_lock(sink.loop);
  pa_usec_t usec = 0;
  // Before the first timing update there is no position yet: keep the last.
  if (pa_stream_get_time(sink.stream, &usec) == 0) {
    const uint64_t frames = usec * kSampleRate / 1'000'000;
    sink.played = std::max(sink.played, std::min(frames, sink.written));
  }
  const uint64_t played = sink.played;
  pa_threaded_mainloop_unlock(sink.loop);
  return played;
}

void close(void* state) {
  auto* sink = static_cast<PulseSink*>(state);
  if (sink->loop) {
    pa_threaded_mainloop_lock(sink->loop);
    if (sink->stream) {
      pa_stream_set_state_callback(sink->stream, nullptr, nullptr);
      pa_stream_set_write_callback(sink->stream, nullptr, nullptr);
      pa_stream_disconnect(sink->stream);
      pa_stream_unref(sink->stream);
    }
    if (sink->context) {
      pa_context_set_state_callback(sink->context, nullptr, nullptr);
      pa_context_disconnect(sink->context);
      pa_context_unref(sink->context);
    }
    pa_threaded_mainloop_unlock(sink->loop);
    pa_threaded_mainloop_stop(sink->loop);
    pa_threaded_mainloop_free(sink->loop);
  }
  delete sink;
}

// Waits, with the loop unlocked, until `settled` holds; false on timeout.
template <typename Settled>
bool waitUntil(PulseSink& sink, Settled settled) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  for (;;) {
    {
      std::lock_guard lock(sink.mutex);
      sink.wake = false;
    }
    pa_threaded_mainloop_lock(sink.loop);
    const bool done = settled();
    pa_threaded_mainloop_unlock(sink.loop);
    if (done) return true;
    std::unique_lock lock(sink.mutex);
    if (!sink.changed.wait_until(lock, deadline, [&] { return sink.wake; })) return false;
  }
}

bool connect(PulseSink& sink, std::string* why) {
  sink.loop = pa_threaded_mainloop_new();
  if (!sink.loop) {
    *why = "the sound library cannot start";
    return false;
  }
  pa_threaded_mainloop_lock(sink.loop);
  sink.context = pa_context_new(pa_threaded_mainloop_get_api(sink.loop), "varnolt");
  bool ok = sink.context != nullptr;
  if (ok) {
    pa_context_set_state_callback(sink.context, onContextState, &sink);
    ok = pa_context_connect(sink.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
         pa_threaded_mainloop_start(sink.loop) >= 0;
  }
  if (!ok) *why = sink.context ? "no sound server (" + errorText(sink) + ")" : "no sound server";
  pa_threaded_mainloop_unlock(sink.loop);
  if (!ok) return false;

  pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
  const bool settled = waitUntil(sink, [&] {
    state = pa_context_get_state(sink.context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled || state != PA_CONTEXT_READY) {
    pa_threaded_mainloop_lock(sink.loop);
    *why =
        settled ? "no sound server (" + errorText(sink) + ")" : "the sound server does not answer";
    pa_threaded_mainloop_unlock(sink.loop);
    return false;
  }
  return true;
}

bool openStream(PulseSink& sink, std::string* why) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = kBufferBytes;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = kRequestBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

  pa_threaded_mainloop_lock(sink.loop);
  sink.stream = pa_stream_new(sink.context, "Morse tones", &spec, nullptr);
  bool ok = sink.stream != nullptr;
  if (ok) {
    pa_stream_set_state_callback(sink.stream, onStreamState, &sink);
    pa_stream_set_write_callback(sink.stream, onWritable, &sink);
    ok = pa_stream_connect_playback(sink.stream, nullptr, &attr, flags, nullptr, nullptr) >= 0;
  }
  if (!ok) *why = "cannot open a sound stream (" + errorText(sink) + ")";
  pa_threaded_mainloop_unlock(sink.loop);
  if (!ok) return false;

  pa_stream_state_t state = PA_STREAM_UNCONNECTED;
  const bool settled = waitUntil(sink, [&] {
    state = pa_stream_get_state(sink.stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!settled || state != PA_STREAM_READY) {
    pa_threaded_mainloop_lock(sink.loop);
    *why = "cannot open a sound stream (" + (settled ? errorText(sink) : std::string("no answer")) +
           ")";
    pa_threaded_mainloop_unlock(sink.loop);
    return false;
  }
  return true;
}

constexpr SinkOps kPulseOps{waitWritable, write, playedFrames, close};

}  // namespace

Sink openPulseSink(std::string* why) {
  // The library logs to stderr, which is the screen: keep it quiet unless the
  // user asks otherwise.
  setenv("PULSE_LOG", "0", 0);
  setenv("PULSE_LOG_SYSLOG", "1", 0);
  auto* sink = new PulseSink;
  if (!connect(*sink, why) || !openStream(*sink, why)) {
    close(sink);
    return {};
  }
  return {&kPulseOps, sink};
}

}  // namespace varnolt
