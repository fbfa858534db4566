/*
 * Sets a measured cycle time or pitch against a beacon's listed values, giving the signed
 * difference and whether it lies within tolerance. A value the list lacks yields no result rather
 * than a disagreement.
 */
#include "beacons/comparison.h"

#include <algorithm>
#include <cmath>

namespace varnolt {

std::optional<CycleComparison> compareCycle(double measuredSeconds, const Beacon& beacon) {
  if (!beacon.cycleSeconds) return std::nullopt;
  const double listed = *beacon.cycleSeconds;
  const double difference = measuredSeconds - listed;
  // The fraction takes over above about 16.7 s: 8 s allows 0.5 s, 60 s allows 1.8 s.
  const double tolerance = std::max(kCycleToleranceSeconds, kCycleToleranceFraction * listed);
  return CycleComparison{listed, difference, std::abs(difference) <= tolerance};
}

std::optional<PitchComparison> comparePitch(double measuredHz, const Beacon& beacon) {
  std::optional<PitchComparison> nearest;
  const auto consider = [&](const std::optional<double>& offset, Sideband sideband) {
    if (!offset) return;
    const double difference = measuredHz - *offset;
    // On a tie the offset considered first stays, so the lower sideband wins.
    if (nearest && std::abs(nearest->differenceHz) <= std::abs(difference)) return;
    nearest =
        PitchComparison{sideband, *offset, difference, std::abs(difference) <= kPitchToleranceHz};
  };
  consider(beacon.lsbHz, Sideband::kLower);
  consider(beacon.usbHz, Sideband::kUpper);
  return nearest;
}

}  // namespace varnolt
