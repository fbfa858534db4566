// The tone player over any sink: the program thread parses and queues, one
// render thread owns the sink and reports how far the listener has heard.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/seam.h"
#include "platform/sound/sink.h"

namespace varnolt {

// Opens the sound device; null and *why while there is none. `first` is the
// open at start-up (which may wait longer for the server); it gives up at once
// when `stop` is requested.
using OpenSink =
    std::function<std::unique_ptr<Sink>(bool first, std::stop_token stop, std::string* why)>;

// Takes over `sink`. If it fails, the player goes on in silence on the steady
// clock and passes one notice to `notice` from within the next playMusic.
std::unique_ptr<TonePlayer> makeSinkTonePlayer(std::unique_ptr<Sink> sink,
                                               std::function<void(std::string_view)> notice);

// The same over the sound device, which `open` opens on a thread of the
// player's, so nothing waits for it but a play request that comes before it is
// ready (or has failed). While the device is missing or lost every play request
// tries it again; the request goes on in silence meanwhile, and the sound comes
// back with a notice as soon as the device is there.
std::unique_ptr<TonePlayer> makeDeviceTonePlayer(OpenSink open,
                                                 std::function<void(std::string_view)> notice);

}  // namespace varnolt
