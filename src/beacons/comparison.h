// What a recording measured beside what a beacon list says of the beacon:
// the cycle time and the tone pitch.
#pragma once

#include <optional>

#include "beacons/beacon_list.h"

namespace varnolt {

// A cycle agrees within half a second or 3 % of the listed time, whichever
// is more. Lists give Sec to 0.1 s, timed by ear with a stop-watch (a few
// tenths at each end); a recording times the cycle to about one element
// (0.1-0.25 s at 5-10 WPM); keyers run a few percent slow or fast with their
// clocks, which tells on the long cycles of 30-60 s.
constexpr double kCycleToleranceSeconds = 0.5;
constexpr double kCycleToleranceFraction = 0.03;

// A pitch agrees within 20 Hz of a listed sideband offset: a dial a few Hz
// off the carrier, a tone oscillator a few Hz off its value and the pitch
// measurement's own hertz or two, while the offsets listeners tell beacons
// apart by (400, 1020, 1050 Hz) stay apart.
constexpr double kPitchToleranceHz = 20.0;

struct CycleComparison {
  double listedSeconds = 0;
  double differenceSeconds = 0;  // measured minus listed
  bool agrees = false;
};

// Nothing when the list gives no cycle time for the beacon.
std::optional<CycleComparison> compareCycle(double measuredSeconds, const Beacon& beacon);

enum class Sideband { kLower, kUpper };

struct PitchComparison {
  Sideband sideband = Sideband::kUpper;  // the listed offset nearest the pitch
  double listedHz = 0;
  double differenceHz = 0;  // measured minus listed
  bool agrees = false;
};

// Against the nearer of the beacon's LSB and USB offsets (a receiver on the
// carrier hears either tone sideband at its offset); nothing when the list
// gives neither.
std::optional<PitchComparison> comparePitch(double measuredHz, const Beacon& beacon);

}  // namespace varnolt
