// --listen on I/Q recordings of a stretch of the band: every beacon heard,
// by frequency, with its kHz, ident, keying, offsets and cycle, the beacon
// list's row, and when it was heard (a guess marked unsure, noise left out,
// see band_trust.h); a row each in a CSV log for the beacons surely heard.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "console/iq_source.h"
#include "console/seam.h"
#include "driver/listen_options.h"

namespace varnolt {

using OpenIq = std::function<std::unique_ptr<IqSource>(const IqFileRequest&, std::string* why)>;

// Whether the recording at `path` is read as I/Q: --iq says so, or its name does.
bool readsAsIq(const ListenOptions& options, const std::string& path);

// Each recording in turn, the channels' listening shared by `threads`: 0 when
// a beacon was named in every one, 1 when in one none was, 2 when one cannot
// be read, is too short, or its rate or centre cannot be known (one line
// saying which option gives it), or the log cannot be written.
int listenBandMode(const ListenOptions& options, TextFiles& texts, const OpenIq& openIq,
                   std::FILE* out, std::FILE* err, unsigned threads);

}  // namespace varnolt
