// What every client of the sound server does alike, playing or recording: a
// main loop thread of its own, a context connected to the server, one stream
// waited for until it is ready, and all of it released again. Each owner keeps
// the handles and its own way of waiting for the server's callbacks.
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <string>

#include "platform/sound/pulse_library.h"

namespace varnolt {

// Waits, with the loop unlocked, until `settled` (called with the loop locked)
// holds; false when the owner's deadline or stop comes first.
using PulseWait = std::function<bool(const std::function<bool()>& settled)>;

// The server's reason for the context's last failure.
std::string pulseError(const PulseLibrary& pa, pa_context* context);

// Makes and starts `loop` and connects `context` to the server, its state
// changes calling `onState` with `data`, and waits until it is ready. false
// and *why otherwise; what was made stays for pulseRelease.
bool pulseConnect(const PulseLibrary& pa, pa_threaded_mainloop*& loop, pa_context*& context,
                  pa_context_notify_cb_t onState, void* data, const PulseWait& wait,
                  std::string* why);

// After the owner has made and connected `stream`: waits until it is ready;
// false and *why ("`failing` (the reason)") otherwise.
bool pulseAwaitStream(const PulseLibrary& pa, pa_threaded_mainloop* loop, pa_context* context,
                      pa_stream* stream, const PulseWait& wait, const std::string& failing,
                      std::string* why);

// Disconnects and frees what was made, callbacks cleared first; all null after.
void pulseRelease(const PulseLibrary& pa, pa_threaded_mainloop*& loop, pa_context*& context,
                  pa_stream*& stream);

}  // namespace varnolt
