// The values a beacon list's row and the command line may give, held to the
// same bounds: beyond them a number is a slip or damage, not a beacon.
#pragma once

namespace varnolt {

// NDBs are on LF and MF; the bound leaves room for any list of beacons up to
// the top of HF.
constexpr double kHighestKhz = 30000;
// A tone sideband's offset is an audio pitch (lists give 400, 1020, 1050 Hz).
constexpr double kHighestSidebandHz = 10000;

constexpr bool isBeaconKhz(double khz) { return khz > 0 && khz <= kHighestKhz; }
constexpr bool isSidebandHz(double hz) { return hz >= 0 && hz <= kHighestSidebandHz; }

}  // namespace varnolt
