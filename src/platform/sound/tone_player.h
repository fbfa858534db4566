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

// Opens the sound device again; an empty Sink and *why while there is none.
using ReopenSink = std::function<Sink(std::string* why)>;

// Takes over `sink`. If it fails, the player goes on in silence on the steady
// clock and passes one notice to `notice` from within the next playMusic. An
// empty `sink` starts out that way, without a notice. With `reopen`, a play
// request that finds nothing sounding tries the device again (at most every
// couple of seconds) and the sound comes back from that request on.
std::unique_ptr<TonePlayer> makeSinkTonePlayer(Sink sink,
                                               std::function<void(std::string_view)> notice,
                                               ReopenSink reopen = nullptr);

}  // namespace varnolt
