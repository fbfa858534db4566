// What a carrier's channel heard, told apart from what its neighbours put in
// it: the listener of a channel hears every keyed tone in its audio, and with
// beacons 0.5 kHz apart a neighbour's keyed carrier or tone sideband is
// among them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "listen/listener.h"

namespace varnolt::band {

enum class Emission { kA1A, kA2A };  // keyed carrier; steady carrier with a keyed tone

struct ChannelReading {
  listen::HeardSignal heard;  // the most confident of the readings merged into this one
  Emission emission = Emission::kA2A;
  // The keyed tone's offset from the carrier on each side it was heard on.
  std::optional<double> lsbHz, usbHz;
  // A2A: the most confident reading's tone, keyed minus carrier (negative below it).
  std::optional<double> offsetHz;
};

// A keyed tone this near the carrier's pitch is the carrier itself keyed.
constexpr double kKeyedCarrierHz = 10;
// A keyed tone this near another carrier is that one's keying (or what is
// left of it beside the notch its channel takes it out with), unless it sits
// at one of this carrier's usual tone offsets.
constexpr double kOtherCarrierHz = 60;
// A2A tone offsets lie in this range (400, 1020 and 1050 Hz are the usual).
constexpr double kLowestToneOffsetHz = 250, kHighestToneOffsetHz = 1300;

// The readings of a channel whose carrier sounds at `carrierPitchHz`, where
// the other carriers found sound at `otherPitchesHz`: a keyed tone at the
// carrier is A1A; one at a tone offset below or above it is A2A on that side,
// unless it is another carrier's, or sits at another carrier's tone offset
// and not at one of this carrier's usual ones. Readings of the two sidebands
// that overlap in time are one beacon's: of the same ident, merged; of
// another, the more confident kept.
std::vector<ChannelReading> readChannel(std::span<const listen::HeardSignal> heard,
                                        double carrierPitchHz,
                                        std::span<const double> otherPitchesHz);

}  // namespace varnolt::band
