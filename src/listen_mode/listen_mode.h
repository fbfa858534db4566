// --listen: reading beacons from recordings or from the sound server's live
// input, and reporting every keyed signal heard and the idents that key it.
#pragma once

#include <cstdio>

#include <optional>
#include <string>

#include "beacons/beacon_list.h"
#include "beacons/matching.h"
#include "console/seam.h"
#include "driver/listen_options.h"
#include "listen/listener.h"

namespace varnolt {

// The recordings opened through `recordings` and the beacon list read
// through `texts`, each recording in turn: 0 when an ident was read from every
// one, 1 when in one nothing keyed was heard, 2 when one cannot be read or is
// not audio (the worst of them decides); 2 as well when `out` cannot be written.
int listenFilesMode(const ListenOptions& options, TextFiles& texts, AudioInputs& recordings,
                    std::FILE* out, std::FILE* err);

// The source opened through `sources`, live until an exit is requested (its
// status, after the summary), or 2 when it cannot be opened or goes away.
int listenLiveMode(const ListenOptions& options, TextFiles& texts, AudioInputs& sources,
                   std::FILE* out, std::FILE* err);

// The text summary of one recording or live session, as these modes write it.
void writeListenSummary(std::FILE* out, const std::string& name, const listen::ListenReport& report,
                        bool colour, const BeaconList* list, const std::optional<Tuning>& tuning);

}  // namespace varnolt
