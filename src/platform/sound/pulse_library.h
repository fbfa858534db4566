// The PulseAudio client library, loaded on first use rather than linked: it
// pulls in some thirty shared objects, which every start would otherwise pay
// for, even one that never sounds. Each member holds the function it is named
// after (pa_ and the name), typed from the library's own headers.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace varnolt {

// Every function used, once: X(name) for each pa_name. Add a line to use one more.
#define VARNOLT_PULSE_FUNCTIONS(X) \
  X(strerror)                      \
  X(threaded_mainloop_new)         \
  X(threaded_mainloop_free)        \
  X(threaded_mainloop_start)       \
  X(threaded_mainloop_stop)        \
  X(threaded_mainloop_lock)        \
  X(threaded_mainloop_unlock)      \
  X(threaded_mainloop_get_api)     \
  X(context_new)                   \
  X(context_unref)                 \
  X(context_set_state_callback)    \
  X(context_connect)               \
  X(context_disconnect)            \
  X(context_get_state)             \
  X(context_errno)                 \
  X(stream_new)                    \
  X(stream_unref)                  \
  X(stream_set_state_callback)     \
  X(stream_connect_playback)       \
  X(stream_disconnect)             \
  X(stream_get_state)              \
  X(stream_write)                  \
  X(stream_begin_write)            \
  X(stream_get_time)               \
  X(stream_cork)                   \
  X(stream_update_timing_info)     \
  X(context_rttime_new)            \
  X(context_rttime_restart)        \
  X(rtclock_now)                   \
  X(operation_unref)               \
  X(stream_connect_record)         \
  X(stream_set_read_callback)      \
  X(stream_peek)                   \
  X(stream_drop)

struct PulseLibrary {
#define VARNOLT_PULSE_MEMBER(name) decltype(&pa_##name) name;
  VARNOLT_PULSE_FUNCTIONS(VARNOLT_PULSE_MEMBER)
#undef VARNOLT_PULSE_MEMBER
};

// The library, loaded by the first call and kept until the program ends;
// null and *why when it is not installed or lacks a function. Safe to call
// from any thread.
const PulseLibrary* loadPulseLibrary(std::string* why);

// Keeps the library's log off the screen (stderr is the terminal) unless the
// user asks for it. Sets environment variables, so it must run at start-up,
// before any other thread.
void quietPulseLog();

}  // namespace varnolt
