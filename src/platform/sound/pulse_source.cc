// The server pushes recorded fragments on its own thread; its callbacks only
// write a byte into a pipe, and the reading thread waits on that pipe and on
// the exit request's, then takes the fragments under the library's lock.
#include "platform/sound/pulse_source.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "console/seam.h"
#include "platform/exit_request.h"
#include "platform/self_pipe.h"
#include "platform/sound/pulse_client.h"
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
    pulseRelease(pa_, loop_, context_, stream_);
    closeSelfPipe(wake_);
  }

  bool open(const std::string& device, std::string* why) {
    wake_ = openSelfPipe();
    if (wake_.read < 0) {
      *why = std::string("cannot record (") + std::strerror(errno) + ")";
      return false;
    }
    return pulseConnect(pa_, loop_, context_, onContextState, this, wait(), why) &&
           record(device, why);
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
  static void wake(void* data) { wakeSelfPipe(static_cast<PulseSource*>(data)->wake_); }
  static void onContextState(pa_context*, void* data) { wake(data); }
  static void onStreamState(pa_stream*, void* data) { wake(data); }
  static void onReadable(pa_stream*, size_t, void* data) { wake(data); }

  // Sleeps until the server calls back or an exit is requested; false when
  // `deadline` passes first.
  bool waitForServer(std::optional<Clock::time_point> deadline) {
    const bool woken =
        deadline ? sleepUntilWokenOrExit(wake_, *deadline) : sleepUntilWokenOrExit(wake_, -1);
    throwIfExitRequested();
    return woken;
  }

  std::string errorText() { return pulseError(pa_, context_); }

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
  PulseWait wait() {
    return [this](const std::function<bool()>& settled) {
      const auto deadline = Clock::now() + timeout_;
      for (;;) {
        pa_.threaded_mainloop_lock(loop_);
        const bool done = settled();
        pa_.threaded_mainloop_unlock(loop_);
        if (done) return true;
        if (!waitForServer(deadline)) return false;
      }
    };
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

    return pulseAwaitStream(pa_, loop_, context_, stream_, wait(), "cannot record from " + name,
                            why);
  }

  const PulseLibrary& pa_;
  const std::chrono::milliseconds timeout_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  SelfPipe wake_;               // written by the server's callbacks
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
