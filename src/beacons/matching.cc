/*
 * Finds the beacons for a set of idents in one pass over the list, then sorts each ident's beacons
 * and, when tuned, the idents themselves. The results point into list.beacons, so the list must
 * outlive them and its vector must not be changed meanwhile.
 */
#include "beacons/matching.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace varnolt {

std::vector<IdentBeacons> matchIdents(const BeaconList& list, std::span<const std::string> idents,
                                      const std::optional<Tuning>& tuning) {
  std::vector<IdentBeacons> matches;
  matches.reserve(idents.size());
  // One pass over the list, whatever its length, for all the idents at once.
  std::unordered_map<std::string_view, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < idents.size(); ++i) {
    matches.push_back({idents[i], {}});
    // "DRE" and "DRE=" share one key, so a key holds several positions and each of them gets the
    // beacons.
    wanted[bareIdent(idents[i])].push_back(i);
  }
  // Tuned, the beacons nearest the frequency come first; untuned, the lowest.
  const auto order = [&](const Beacon* beacon) {
    return tuning ? std::abs(beacon->khz - tuning->khz) : beacon->khz;
  };
  for (const Beacon& beacon : list.beacons) {
    const auto found = wanted.find(beacon.ident);
    if (found == wanted.end()) continue;
    // Written as a negated "<=" so that a NaN distance is dropped too.
    if (tuning && !(order(&beacon) <= tuning->toleranceKhz)) continue;
    for (std::size_t i : found->second) matches[i].beacons.push_back(&beacon);
  }
  for (IdentBeacons& match : matches)
    std::stable_sort(match.beacons.begin(), match.beacons.end(),
                     [&](const Beacon* a, const Beacon* b) { return order(a) < order(b); });
  if (tuning) {
    const auto nearest = [&](const IdentBeacons& match) {
      // Infinity puts idents without a beacon last, and the stable sort keeps their given order.
      return match.beacons.empty() ? std::numeric_limits<double>::infinity()
                                   : order(match.beacons.front());
    };
    std::stable_sort(
        matches.begin(), matches.end(),
        [&](const IdentBeacons& a, const IdentBeacons& b) { return nearest(a) < nearest(b); });
  }
  return matches;
}

}  // namespace varnolt
