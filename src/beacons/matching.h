// Which beacons of a list an ident can be: the ones on the frequency the
// receiver was tuned to, or every one with that ident.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "beacons/beacon_list.h"

namespace varnolt {

constexpr double kDefaultKhzTolerance = 1.0;

struct Tuning {
  double khz = 0;
  double toleranceKhz = kDefaultKhzTolerance;
};

struct IdentBeacons {
  std::string ident;                   // as given, "=" and all
  std::vector<const Beacon*> beacons;  // into the list; empty when it holds none
};

// Each of `idents` with the list's beacons of that ident. Tuned: only the
// beacons within the tolerance of the frequency, nearest first, and the idents
// that have any first, by their nearest beacon; the others after them in their
// given order. Untuned: every beacon of the ident by frequency, the idents in
// their given order.
std::vector<IdentBeacons> matchIdents(const BeaconList& list, std::span<const std::string> idents,
                                      const std::optional<Tuning>& tuning);

}  // namespace varnolt
