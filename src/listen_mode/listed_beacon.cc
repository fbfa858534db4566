/*
 * Picks one list row for a heard signal by walking its matched idents in order, and turns that row
 * into display text.
 */
#include "listen_mode/listed_beacon.h"

#include "driver/beacon_marks.h"

namespace varnolt {

const Beacon* listedBeacon(const BeaconsAtHand& beacons, const listen::HeardSignal& signal) {
  if (beacons.list == nullptr) return nullptr;
  // An ident without a listed beacon is passed over, so a later one can still supply the row.
  for (const IdentBeacons& ident : matchIdents(*beacons.list, signal.idents, beacons.tuning))
    if (!ident.beacons.empty()) return ident.beacons.front();
  return nullptr;
}

std::string listedRow(const BeaconsAtHand& beacons, const listen::HeardSignal& signal) {
  const Beacon* beacon = listedBeacon(beacons, signal);
  return beacon == nullptr ? std::string() : beacon->ident + "  " + beaconMark(*beacon);
}

}  // namespace varnolt
