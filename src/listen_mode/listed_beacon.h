// The beacon list's row that a heard signal's ident stands for, as the screen
// and the pictures name it.
#pragma once

#include <optional>
#include <string>

#include "beacons/beacon_list.h"
#include "beacons/matching.h"
#include "listen/listener.h"

namespace varnolt {

// A beacon list and the frequency the receiver was on, when known.
struct BeaconsAtHand {
  const BeaconList* list = nullptr;  // none without --beacons
  std::optional<Tuning> tuning;
};

// The first listed beacon of the signal's idents, best first; nothing when
// the list holds none of them (or there is no list).
const Beacon* listedBeacon(const BeaconsAtHand& beacons, const listen::HeardSignal& signal);

// "KRT  440 kHz  Kerteminde  DNK  JO65", or empty.
std::string listedRow(const BeaconsAtHand& beacons, const listen::HeardSignal& signal);

}  // namespace varnolt
