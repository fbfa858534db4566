// What --listen is asked to do, as the command line gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/beacon_marks.h"
#include "console/iq_source.h"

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
  // --screen: the full-screen view of what is heard, a recording played at
  // its own pace.
  bool screen = false;
  // --picture DIR: a PNG of each signal heard into DIR; empty: none.
  std::string pictureDirectory;
  // I/Q recordings of the band: read as such with --iq (or when their names
  // say so), with what their names and headers do not give.
  bool iq = false;
  std::optional<RawIqFormat> rawFormat;  // --format
  std::optional<double> rateHz;          // --rate
  std::optional<double> centreKhz;       // --centre-khz
  std::optional<std::string> logPath;    // --log: a CSV log each beacon heard is added to
  bool bandOptions() const {
    return iq || rawFormat || rateHz || centreKhz || logPath;
  }
  // --start: when the recordings began, in seconds since 1970 (UTC); without
  // it, a time in a file's name says so.
  std::optional<std::int64_t> startUtc;
};

}  // namespace varnolt
