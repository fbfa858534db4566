// The sound device through the PulseAudio client library (also served by
// PipeWire), loaded on first use. One stream is opened at start-up and kept
// running; the render thread keeps it fed with silence, so a note never waits
// for the stream to start. The server is asked for a short latency, so it
// reads only a little ahead of what is heard: silence queued beyond that is
// replaced in place (an absolute seek) when a sound comes, and the stream can
// hold plenty of it while idle without delaying the next note. The played
// position is the stream's interpolated time.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/sound/pulse_library.h"
#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::milliseconds;

// The render thread writes by the clock, not when asked: a large request size
// keeps the server's requests, and the wake-ups they cost, to about one a
// second. The server splits the target length into twice the request size
// and twice the device latency, so this asks for about 10 ms at the device:
// short enough to replace queued silence close ahead, long enough not to wake
// the server thousands of times a second.
constexpr uint32_t kRequestBytes = kSampleRate * 2;       // 1 s
constexpr uint32_t kDeviceBytes = kSampleRate / 100 * 2;  // 10 ms
constexpr uint32_t kTargetBytes = 2 * (kRequestBytes + kDeviceBytes);
// After an underrun the stream starts again once this much is queued.
constexpr uint32_t kRestartBytes = kSampleRate / 50 * 2;  // 20 ms
// Beyond what the server has already mixed for the device plus the way there.
constexpr uint64_t kRewriteMargin = kSampleRate * 40 / 1000;

struct PulseSink {
  const PulseLibrary* library = nullptr;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  milliseconds timeout{0};
  // The stream's byte 0 is frame `origin`, the first one written.
  bool started = false;
  uint64_t origin = 0;
  uint64_t writeEnd = 0;  // where the last write ended
  uint64_t written = 0;   // the furthest frame ever written
  uint64_t played = 0;
  // Wakes a connect waiting for the server; the library's callbacks only set `wake`.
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

std::string errorText(PulseSink& sink) {
  const PulseLibrary& pa = *sink.library;
  return pa.strerror(pa.context_errno(sink.context));
}

// With the loop locked: false and *why once the server or the stream is gone.
bool healthy(PulseSink& sink, std::string* why) {
  const PulseLibrary& pa = *sink.library;
  if (pa.context_get_state(sink.context) != PA_CONTEXT_READY) {
    *why = "the sound server went away (" + errorText(sink) + ")";
    return false;
  }
  if (pa.stream_get_state(sink.stream) != PA_STREAM_READY) {
    *why = "the sound stream failed (" + errorText(sink) + ")";
    return false;
  }
  return true;
}

bool write(void* state, uint64_t atFrame, const int16_t* frames, size_t count, std::string* why) {
  auto& sink = *static_cast<PulseSink*>(state);
  const PulseLibrary& pa = *sink.library;
  pa.threaded_mainloop_lock(sink.loop);
  if (!sink.started) {
    sink.started = true;
    sink.origin = sink.writeEnd = sink.written = sink.played = atFrame;
  }
  bool ok = healthy(sink, why);
  if (ok) {
    const bool next = atFrame == sink.writeEnd;
    const int64_t offset = next ? 0 : static_cast<int64_t>(atFrame - sink.origin) * 2;
    if (pa.stream_write(sink.stream, frames, count * 2, nullptr, offset,
                        next ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE) < 0) {
      *why = "the sound stream failed (" + errorText(sink) + ")";
      ok = false;
    }
  }
  if (ok) {
    sink.writeEnd = atFrame + count;
    sink.written = std::max(sink.written, sink.writeEnd);
  }
  pa.threaded_mainloop_unlock(sink.loop);
  return ok;
}

bool played(void* state, uint64_t* frames, std::string* why) {
  auto& sink = *static_cast<PulseSink*>(state);
  const PulseLibrary& pa = *sink.library;
  pa.threaded_mainloop_lock(sink.loop);
  const bool ok = healthy(sink, why);
  pa_usec_t usec = 0;
  // Before the first timing update there is no position yet: keep the last.
  if (ok && sink.started && pa.stream_get_time(sink.stream, &usec) == 0) {
    const uint64_t heard = sink.origin + usec * kSampleRate / 1'000'000;
    sink.played = std::max(sink.played, std::min(heard, sink.written));
  }
  *frames = sink.played;
  pa.threaded_mainloop_unlock(sink.loop);
  return ok;
}

void close(void* state, uint64_t) {
  auto* sink = static_cast<PulseSink*>(state);
  if (sink->loop) {
    const PulseLibrary& pa = *sink->library;
    pa.threaded_mainloop_lock(sink->loop);
    if (sink->stream) {
      pa.stream_set_state_callback(sink->stream, nullptr, nullptr);
      pa.stream_disconnect(sink->stream);
      pa.stream_unref(sink->stream);
    }
    if (sink->context) {
      pa.context_set_state_callback(sink->context, nullptr, nullptr);
      pa.context_disconnect(sink->context);
      pa.context_unref(sink->context);
    }
    pa.threaded_mainloop_unlock(sink->loop);
    pa.threaded_mainloop_stop(sink->loop);
    pa.threaded_mainloop_free(sink->loop);
  }
  delete sink;
}

// Waits, with the loop unlocked, until `settled` holds; false on timeout.
template <typename Settled>
bool waitUntil(PulseSink& sink, Settled settled) {
  const PulseLibrary& pa = *sink.library;
  const auto deadline = std::chrono::steady_clock::now() + sink.timeout;
  for (;;) {
    {
      std::lock_guard lock(sink.mutex);
      sink.wake = false;
    }
    pa.threaded_mainloop_lock(sink.loop);
    const bool done = settled();
    pa.threaded_mainloop_unlock(sink.loop);
    if (done) return true;
    std::unique_lock lock(sink.mutex);
    if (!sink.changed.wait_until(lock, deadline, [&] { return sink.wake; })) return false;
  }
}

bool connect(PulseSink& sink, std::string* why) {
  const PulseLibrary& pa = *sink.library;
  sink.loop = pa.threaded_mainloop_new();
  if (!sink.loop) {
    *why = "the sound library cannot start";
    return false;
  }
  pa.threaded_mainloop_lock(sink.loop);
  sink.context = pa.context_new(pa.threaded_mainloop_get_api(sink.loop), "varnolt");
  bool ok = sink.context != nullptr;
  if (ok) {
    pa.context_set_state_callback(sink.context, onContextState, &sink);
    ok = pa.context_connect(sink.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
         pa.threaded_mainloop_start(sink.loop) >= 0;
  }
  if (!ok) *why = sink.context ? "no sound server (" + errorText(sink) + ")" : "no sound server";
  pa.threaded_mainloop_unlock(sink.loop);
  if (!ok) return false;

  pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
  const bool settled = waitUntil(sink, [&] {
    state = pa.context_get_state(sink.context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled || state != PA_CONTEXT_READY) {
    pa.threaded_mainloop_lock(sink.loop);
    *why =
        settled ? "no sound server (" + errorText(sink) + ")" : "the sound server does not answer";
    pa.threaded_mainloop_unlock(sink.loop);
    return false;
  }
  return true;
}

bool openStream(PulseSink& sink, std::string* why) {
  const PulseLibrary& pa = *sink.library;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = kTargetBytes;
  attr.prebuf = kRestartBytes;
  attr.minreq = kRequestBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

  pa.threaded_mainloop_lock(sink.loop);
  sink.stream = pa.stream_new(sink.context, "Morse tones", &spec, nullptr);
  bool ok = sink.stream != nullptr;
  if (ok) {
    pa.stream_set_state_callback(sink.stream, onStreamState, &sink);
    ok = pa.stream_connect_playback(sink.stream, nullptr, &attr, flags, nullptr, nullptr) >= 0;
  }
  if (!ok) *why = "cannot open a sound stream (" + errorText(sink) + ")";
  pa.threaded_mainloop_unlock(sink.loop);
  if (!ok) return false;

  pa_stream_state_t state = PA_STREAM_UNCONNECTED;
  const bool settled = waitUntil(sink, [&] {
    state = pa.stream_get_state(sink.stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!settled || state != PA_STREAM_READY) {
    pa.threaded_mainloop_lock(sink.loop);
    *why = "cannot open a sound stream (" + (settled ? errorText(sink) : std::string("no answer")) +
           ")";
    pa.threaded_mainloop_unlock(sink.loop);
    return false;
  }
  return true;
}

constexpr SinkOps kPulseOps{played, write, close, kRewriteMargin};

}  // namespace

Sink openPulseSink(std::string* why, milliseconds timeout) {
  // The library logs to stderr, which is the screen: keep it quiet unless the
  // user asks otherwise.
  setenv("PULSE_LOG", "0", 0);
  setenv("PULSE_LOG_SYSLOG", "1", 0);
  const PulseLibrary* library = loadPulseLibrary(why);
  if (!library) return {};
  auto* sink = new PulseSink;
  sink->library = library;
  sink->timeout = timeout;
  if (!connect(*sink, why) || !openStream(*sink, why)) {
    close(sink, 0);
    return {};
  }
  return {&kPulseOps, sink};
}

}  // namespace varnolt
