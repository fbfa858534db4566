// What --listen is asked to do, as the command line gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/beacon_marks.h"

namespace varnolt {

struct ListenOptions {
  std::vector<std::string> files;  // none: listen live
  std::string source;              // live: the source's name, empty for the default
  bool json = false;               // one JSON object a line instead of text
  bool colour = false;             // the keying coloured as the screen colours it
  // Each ident marked with a beacon list's rows, and the signal's cycle time
  // and pitch compared with theirs.
  std::optional<BeaconLookup> beacons;
  // When the diagnostic stream is a terminal, its width: a progress line
  // (recordings) or a status line (live) is redrawn there. 0: none.
  int statusColumns = 0;
  // --start: when the recordings began, in seconds since 1970 (UTC); without
  // it, a time in a file's name says so.
  std::optional<double> start;
};

}  // namespace varnolt
