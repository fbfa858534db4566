// The PulseAudio client library, loaded on first use rather than linked: it
// pulls in some thirty shared objects, which every start would otherwise pay
// for, even one that never sounds. Each member holds the function it is named
// after (pa_ and the name), typed from the library's own headers.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace varnolt {

struct PulseLibrary {
  decltype(&pa_strerror) strerror;
  decltype(&pa_threaded_mainloop_new) threaded_mainloop_new;
  decltype(&pa_threaded_mainloop_free) threaded_mainloop_free;
  decltype(&pa_threaded_mainloop_start) threaded_mainloop_start;
  decltype(&pa_threaded_mainloop_stop) threaded_mainloop_stop;
  decltype(&pa_threaded_mainloop_lock) threaded_mainloop_lock;
  decltype(&pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
  decltype(&pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
  decltype(&pa_context_new) context_new;
  decltype(&pa_context_unref) context_unref;
  decltype(&pa_context_set_state_callback) context_set_state_callback;
  decltype(&pa_context_connect) context_connect;
  decltype(&pa_context_disconnect) context_disconnect;
  decltype(&pa_context_get_state) context_get_state;
  decltype(&pa_context_errno) context_errno;
  decltype(&pa_stream_new) stream_new;
  decltype(&pa_stream_unref) stream_unref;
  decltype(&pa_stream_set_state_callback) stream_set_state_callback;
  decltype(&pa_stream_connect_playback) stream_connect_playback;
  decltype(&pa_stream_disconnect) stream_disconnect;
  decltype(&pa_stream_get_state) stream_get_state;
  decltype(&pa_stream_write) stream_write;
  decltype(&pa_stream_get_time) stream_get_time;
  decltype(&pa_stream_connect_record) stream_connect_record;
  decltype(&pa_stream_set_read_callback) stream_set_read_callback;
  decltype(&pa_stream_peek) stream_peek;
  decltype(&pa_stream_drop) stream_drop;
};

// The library, loaded by the first call and kept until the program ends;
// null and *why when it is not installed or lacks a function. Safe to call
// from any thread.
const PulseLibrary* loadPulseLibrary(std::string* why);

}  // namespace varnolt
