// The beacon list beside the idents a command-line mode reports: reading the
// list the user names, and each ident marked with the list's beacons, as text
// and as JSON.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "beacons/beacon_list.h"
#include "beacons/comparison.h"
#include "beacons/matching.h"
#include "console/seam.h"

namespace varnolt {

// --beacons FILE, with --khz and --khz-tolerance when given.
struct BeaconLookup {
  std::string path;
  std::optional<Tuning> tuning;
};

// The list in the named file, read through `texts`. Rows skipped are counted in one line on `err`;
// a file that cannot be read or has no frequency or ident column: one line on
// `err` and nothing.
std::optional<BeaconList> loadBeaconList(TextFiles& texts, const std::string& path, std::FILE* err);

// "440 kHz  Dresden  DEU  JO61": frequency, location, ITU and grid square,
// what the list gives of them.
std::string beaconMark(const Beacon& beacon);

// The row as JSON: "khz" and "ident" always, "location", "itu", "gsq", "sec",
// "lsb", "usb" and "pwr" when the list gives them.
nlohmann::ordered_json beaconJson(const Beacon& beacon);

// What a recording measured of a signal, to set beside a list's rows.
struct MeasuredSignal {
  double cycleSeconds = 0;  // 0: not measured
  double pitchHz = 0;
};

// "cycle 8.1 s agrees with the list's 8.0 s; pitch 1021 Hz agrees with its
// USB 1020 Hz" (or "..., not the list's ..."), for what the list gives; empty
// when it gives neither.
std::string comparisonText(const Beacon& beacon, const MeasuredSignal& measured);

// {"ident", "beacons": [rows]}: an ident the list was looked up for. Beside a
// measured signal each row also has "cycle_agrees" and "pitch_agrees" (with
// "pitch_sideband", "lsb" or "usb") where the list gives what they compare.
nlohmann::ordered_json markedIdentJson(const IdentBeacons& ident,
                                       const std::optional<MeasuredSignal>& measured = {});

// `lead` and the ident on a line, followed by its first beacon's mark; its
// other beacons on lines of their own beneath, under the first; beside a
// measured signal, what it measured against each beacon beneath that one.
std::string markedIdentLines(const IdentBeacons& ident, std::string_view lead,
                             const std::optional<MeasuredSignal>& measured);

// markedIdentLines of each ident, with nothing before them.
void printMarkedIdents(const std::vector<IdentBeacons>& idents, std::FILE* out);

}  // namespace varnolt
