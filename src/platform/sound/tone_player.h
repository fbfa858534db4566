// The tone player over any sink: the program thread parses and queues, one
// render thread owns the sink and reports how far the listener has heard.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/seam.h"
#include "platform/sound/sink.h"

namespace varnolt {

// Takes over `sink`. If it fails, the player goes on in silence on the steady
// clock and passes one notice to `notice` from within the next playMusic.
std::unique_ptr<TonePlayer> makeSinkTonePlayer(Sink sink,
                                               std::function<void(std::string_view)> notice);

}  // namespace varnolt
