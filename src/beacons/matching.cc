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
    wanted[bareIdent(idents[i])].push_back(i);
  }
  const auto distance = [&](const Beacon* beacon) { return std::abs(beacon->khz - tuning->khz); };
  for (const Beacon& beacon : list.beacons) {
    const auto found = wanted.find(beacon.ident);
    if (found == wanted.end()) continue;
    if (tuning && !(std::abs(beacon.khz - tuning->khz) <= tuning->toleranceKhz)) continue;
    for (std::size_t i : found->second) matches[i].beacons.push_back(&beacon);
  }
  for (IdentBeacons& match : matches) {
    if (tuning)
      std::stable_sort(match.beacons.begin(), match.beacons.end(),
                       [&](const Beacon* a, const Beacon* b) { return distance(a) < distance(b); });
    else
      std::stable_sort(match.beacons.begin(), match.beacons.end(),
                       [](const Beacon* a, const Beacon* b) { return a->khz < b->khz; });
  }
  if (tuning) {
    const auto nearest = [&](const IdentBeacons& match) {
      return match.beacons.empty() ? std::numeric_limits<double>::infinity()
                                   : distance(match.beacons.front());
    };
    std::stable_sort(
        matches.begin(), matches.end(),
        [&](const IdentBeacons& a, const IdentBeacons& b) { return nearest(a) < nearest(b); });
  }
  return matches;
}

}  // namespace varnolt
