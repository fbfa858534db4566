/*
 * Brings a PulseAudio connection up and takes it down through the function table in PulseLibrary.
 * pulseConnect comes first, the owner then makes its stream and hands it to pulseAwaitStream, and
 * pulseRelease follows success and failure alike. Calls on the context and stream hold the loop's
 * lock, but the waits start without it, so that the loop thread can deliver state changes.
 */
#include "platform/sound/pulse_client.h"

namespace varnolt {

std::string pulseError(const PulseLibrary& pa, pa_context* context) {
  return pa.strerror(pa.context_errno(context));
}

bool pulseConnect(const PulseLibrary& pa, pa_threaded_mainloop*& loop, pa_context*& context,
                  pa_context_notify_cb_t onState, void* data, const PulseWait& wait,
                  std::string* why) {
  loop = pa.threaded_mainloop_new();
  if (!loop) {
    *why = "the sound library cannot start";
    return false;
  }
  pa.threaded_mainloop_lock(loop);
  context = pa.context_new(pa.threaded_mainloop_get_api(loop), "varnolt");
  bool ok = context != nullptr;
  if (ok) {
    // Set before connecting so that no state change is missed; the lock keeps callbacks back until
    // the unlock below.
    pa.context_set_state_callback(context, onState, data);
    ok = pa.context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
         pa.threaded_mainloop_start(loop) >= 0;
  }
  if (!ok) *why = context ? "no sound server (" + pulseError(pa, context) + ")" : "no sound server";
  pa.threaded_mainloop_unlock(loop);
  if (!ok) return false;

  pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
  // A failed context settles the wait too, so a refused connection is reported without waiting for
  // the deadline.
  const bool settled = wait([&] {
    state = pa.context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (settled && state == PA_CONTEXT_READY) return true;
  pa.threaded_mainloop_lock(loop);
  *why = settled ? "no sound server (" + pulseError(pa, context) + ")"
                 : "the sound server does not answer";
  pa.threaded_mainloop_unlock(loop);
  return false;
}

bool pulseAwaitStream(const PulseLibrary& pa, pa_threaded_mainloop* loop, pa_context* context,
                      pa_stream* stream, const PulseWait& wait, const std::string& failing,
                      std::string* why) {
  pa_stream_state_t state = PA_STREAM_UNCONNECTED;
  const bool settled = wait([&] {
    state = pa.stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (settled && state == PA_STREAM_READY) return true;
  pa.threaded_mainloop_lock(loop);
  *why = failing + " (" + (settled ? pulseError(pa, context) : std::string("no answer")) + ")";
  pa.threaded_mainloop_unlock(loop);
  return false;
}

void pulseRelease(const PulseLibrary& pa, pa_threaded_mainloop*& loop, pa_context*& context,
                  pa_stream*& stream) {
  // A null loop means nothing was made or all is released already, so a repeated call does
  // nothing.
  if (!loop) return;
  pa.threaded_mainloop_lock(loop);
  if (stream) {
    // Disconnecting changes the state, which would otherwise call back into an owner that may be
    // in its destructor.
    pa.stream_set_state_callback(stream, nullptr, nullptr);
    pa.stream_set_read_callback(stream, nullptr, nullptr);
    pa.stream_disconnect(stream);
    pa.stream_unref(stream);
    stream = nullptr;
  }
  if (context) {
    pa.context_set_state_callback(context, nullptr, nullptr);
    pa.context_disconnect(context);
    pa.context_unref(context);
    context = nullptr;
  }
  pa.threaded_mainloop_unlock(loop);
  // Stopping joins the loop thread, which needs the lock to finish, so the unlock must come first.
  pa.threaded_mainloop_stop(loop);
  pa.threaded_mainloop_free(loop);
  loop = nullptr;
}

}  // namespace varnolt
