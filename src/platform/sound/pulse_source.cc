// The server pushes recorded fragments on its own thread; its callbacks only
// write a byte into a pipe, and the reading thread waits on that pipe and on
// the exit request's, then takes the fragments under the library's lock.
#include "platform/sound/pulse_source.h"

#include <fcntl.h>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/seam.h"
#include "platform/exit_request.h"
#include "platform/sound/pulse_library.h"

namespace varnolt {
namespace {

using Clock = std::chrono::steady_clock;

// Fragments of about 100 ms: the status line and the idents follow the
// sound closely without waking the program more than ten times a second.
constexpr uint32_t kFragmentBytes = kRecordingRate / 10 * sizeof(float);

class PulseSource final : public AudioSource {
 public:
  PulseSource(const PulseLibrary& library, std::chrono::milliseconds timeout)
      : pa_(library), timeout_(timeout) {}

  ~PulseSource() override {
    if (loop_) {
      pa_.threaded_mainloop_lock(loop_);
      if (stream_) {
        pa_.stream_set_read_callback(stream_, nullptr, nullptr);
        pa_.stream_set_state_callback(stream_, nullptr, nullptr);
        pa_.stream_disconnect(stream_);
        pa_.stream_unref(stream_);
      }
      if (context_) {
        pa_.context_set_state_callback(context_, nullptr, nullptr);
        pa_.context_disconnect(context_);
        pa_.context_unref(context_);
      }
      pa_.threaded_mainloop_unlock(loop_);
      pa_.threaded_mainloop_stop(loop_);
      pa_.threaded_mainloop_free(loop_);
    }
    for (int fd : wake_)
      if (fd >= 0) ::close(fd);
  }

  bool open(const std::string& device, std::string* why) {
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
      *why = std::string("cannot record (") + std::strerror(errno) + ")";
      return false;
    }
    return connect(why) && record(device, why);
  }

  double sampleRate() const override { return kRecordingRate; }

  std::size_t read(std::span<float> mono) override {
    for (;;) {
      if (taken_ < pending_.size()) {
        const std::size_t count = std::min(mono.size(), pending_.size() - taken_);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(taken_), count, mono.begin());
        taken_ += count;
        return count;
      }
      throwIfExitRequested();
      if (!failure_.empty()) return 0;
      pa_.threaded_mainloop_lock(loop_);
      const bool took = healthy() && takeFragment();
      pa_.threaded_mainloop_unlock(loop_);
      if (!failure_.empty()) return 0;
      if (!took) waitForServer(std::nullopt);
    }
  }

  std::optional<double> fractionRead() const override { return std::nullopt; }
  std::string failure() const override { return failure_; }

 private:
  static void wake(void* data) {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written =
        ::write(static_cast<PulseSource*>(data)->wake_[1], &byte, 1);
  }
  static void onContextState(pa_context*, void* data) { wake(data); }
  static void onStreamState(pa_stream*, void* data) { wake(data); }
  static void onReadable(pa_stream*, size_t, void* data) { wake(data); }

  // Sleeps until the server calls back or an exit is requested; false when
  // `deadline` passes first.
  bool waitForServer(std::optional<Clock::time_point> deadline) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {exitWakeFd(), POLLIN, 0}};
    int wait = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    const int ready = ::poll(fds, 2, wait);
    char drain[64];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
    throwIfExitRequested();
    return ready != 0;
  }

  std::string errorText() { return pa_.strerror(pa_.context_errno(context_)); }

  // With the loop locked.
  bool healthy() {
    if (pa_.context_get_state(context_) != PA_CONTEXT_READY)
      failure_ = "the sound server went away (" + errorText() + ")";
    else if (pa_.stream_get_state(stream_) != PA_STREAM_READY)
      failure_ = "the recording stream failed (" + errorText() + ")";
    return failure_.empty();
  }

  // With the loop locked: moves the next recorded fragment into `pending_`;
  // false when there is none yet.
  bool takeFragment() {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_.stream_peek(stream_, &data, &bytes) < 0) {
      failure_ = "the recording stream failed (" + errorText() + ")";
      return false;
    }
    if (bytes == 0) return false;
    pending_.assign(data ? bytes / sizeof(float) : 0, 0.0F);  // no data: a hole, skipped
    if (data) std::memcpy(pending_.data(), data, pending_.size() * sizeof(float));
    taken_ = 0;
    pa_.stream_drop(stream_);
    return true;
  }

  // Waits, with the loop unlocked, until `settled` holds; false on timeout.
  template <typename Settled>
  bool waitUntil(Settled settled) {
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
      pa_.threaded_mainloop_lock(loop_);
      const bool done = settled();
      pa_.threaded_mainloop_unlock(loop_);
      if (done) return true;
      if (!waitForServer(deadline)) return false;
    }
  }

  bool connect(std::string* why) {
    loop_ = pa_.threaded_mainloop_new();
    if (!loop_) {
      *why = "the sound library cannot start";
      return false;
    }
    pa_.threaded_mainloop_lock(loop_);
    context_ = pa_.context_new(pa_.threaded_mainloop_get_api(loop_), "varnolt");
    bool ok = context_ != nullptr;
    if (ok) {
      pa_.context_set_state_callback(context_, onContextState, this);
      ok = pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
           pa_.threaded_mainloop_start(loop_) >= 0;
    }
    if (!ok) *why = context_ ? "no sound server (" + errorText() + ")" : "no sound server";
    pa_.threaded_mainloop_unlock(loop_);
    if (!ok) return false;

    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    const bool settled = waitUntil([&] {
      state = pa_.context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (settled && state == PA_CONTEXT_READY) return true;
    pa_.threaded_mainloop_lock(loop_);
    *why = settled ? "no sound server (" + errorText() + ")" : "the sound server does not answer";
    pa_.threaded_mainloop_unlock(loop_);
    return false;
  }

  bool record(const std::string& device, std::string* why) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRecordingRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kFragmentBytes;
    const std::string name = device.empty() ? "the default source" : "'" + device + "'";

    pa_.threaded_mainloop_lock(loop_);
    stream_ = pa_.stream_new(context_, "Listening", &spec, nullptr);
    bool ok = stream_ != nullptr;
    if (ok) {
      pa_.stream_set_state_callback(stream_, onStreamState, this);
      pa_.stream_set_read_callback(stream_, onReadable, this);
      ok = pa_.stream_connect_record(stream_, device.empty() ? nullptr : device.c_str(), &attr,
                                     PA_STREAM_ADJUST_LATENCY) >= 0;
    }
    if (!ok) *why = "cannot record from " + name + " (" + errorText() + ")";
    pa_.threaded_mainloop_unlock(loop_);
    if (!ok) return false;

    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    const bool settled = waitUntil([&] {
      state = pa_.stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (settled && state == PA_STREAM_READY) return true;
    pa_.threaded_mainloop_lock(loop_);
    *why = "cannot record from " + name + " (" +
           (settled ? errorText() : std::string("no answer")) + ")";
    pa_.threaded_mainloop_unlock(loop_);
    return false;
  }

  const PulseLibrary& pa_;
  const std::chrono::milliseconds timeout_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int wake_[2] = {-1, -1};
  std::vector<float> pending_;  // the fragment being handed out
  std::size_t taken_ = 0;
  std::string failure_;
};

}  // namespace

std::unique_ptr<AudioSource> openPulseSource(const std::string& device, std::string* why,
                                             std::chrono::milliseconds timeout) {
  // Before the library starts a thread: its log would cut into the status line.
  quietPulseLog();
  const PulseLibrary* library = loadPulseLibrary(why);
  if (!library) return nullptr;
  auto source = std::make_unique<PulseSource>(*library, timeout);
  if (!source->open(device, why)) return nullptr;
  return source;
}

}  // namespace varnolt
