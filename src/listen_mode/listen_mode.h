// --listen: reading beacons from recordings or from the sound server's live
// input, and reporting every keyed signal heard and the idents that key it.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "beacons/beacon_list.h"
#include "beacons/matching.h"
#include "driver/listen_options.h"
#include "listen/listener.h"
#include "platform/audio_source.h"

namespace varnolt {

// Opens a recording, or the live source of the given name; nullptr and *why
// (one line) when it cannot.
using OpenAudio = std::function<std::unique_ptr<AudioSource>(const std::string&, std::string* why)>;

// Each recording in turn: 0 when an ident was read from every one, 1 when in
// one nothing keyed was heard, 2 when one cannot be read or is not audio
// (the worst of them decides); 2 as well when `out` cannot be written.
int listenFilesMode(const ListenOptions& options, const OpenAudio& openFile, std::FILE* out,
                    std::FILE* err);

// Live until an exit is requested (its status, after the summary), or 2 when
// the source cannot be opened or goes away.
int listenLiveMode(const ListenOptions& options, const OpenAudio& openSource, std::FILE* out,
                   std::FILE* err);

// The text summary of one recording or live session, as these modes write it.
void writeListenSummary(std::FILE* out, const std::string& name, const listen::ListenReport& report,
                        bool colour, const BeaconList* list, const std::optional<Tuning>& tuning);

}  // namespace varnolt
