#include "band/channel_reading.h"

#include <algorithm>
#include <cmath>

namespace varnolt::band {
namespace {

constexpr double kUsualOffsetsHz[] = {400, 1020, 1050};
constexpr double kUsualNearHz = 20;

bool nearUsualOffset(double apartHz) {
  return std::any_of(std::begin(kUsualOffsetsHz), std::end(kUsualOffsetsHz), [&](double offset) {
    return std::abs(std::abs(apartHz) - offset) <= kUsualNearHz;
  });
}

bool overlap(const listen::HeardSignal& a, const listen::HeardSignal& b) {
  return a.firstSeconds <= b.lastSeconds && b.firstSeconds <= a.lastSeconds;
}

bool sameIdent(const ChannelReading& reading, const listen::HeardSignal& signal) {
  return !signal.idents.empty() && !reading.heard.idents.empty() &&
         signal.idents.front() == reading.heard.idents.front();
}

}  // namespace

std::vector<ChannelReading> readChannel(std::span<const listen::HeardSignal> heard,
                                        double carrierPitchHz,
                                        std::span<const double> otherPitchesHz) {
  std::vector<ChannelReading> keyed, toned;
  for (const listen::HeardSignal& signal : heard) {
    const double apart = signal.pitchHz - carrierPitchHz;
    const bool usual = nearUsualOffset(apart);
    // At one of this carrier's usual offsets a tone is its own, however near
    // another carrier: beacons 1 kHz apart put a 1020 Hz tone 20 Hz from the
    // neighbour's carrier, and the listener's pitch of it may lean that way.
    const bool anotherCarrier =
        !usual && std::any_of(otherPitchesHz.begin(), otherPitchesHz.end(), [&](double other) {
          return std::abs(signal.pitchHz - other) <= kOtherCarrierHz;
        });
    if (std::abs(apart) <= kKeyedCarrierHz) {
      keyed.push_back({signal, Emission::kA1A, std::nullopt, std::nullopt, std::nullopt});
      continue;
    }
    if (anotherCarrier || std::abs(apart) < kLowestToneOffsetHz ||
        std::abs(apart) > kHighestToneOffsetHz)
      continue;
    const bool othersTone =
        std::any_of(otherPitchesHz.begin(), otherPitchesHz.end(),
                    [&](double other) { return nearUsualOffset(signal.pitchHz - other); });
    if (othersTone && !usual) continue;
    const double offset = std::abs(apart);
    // The readings of one ident are one beacon's, each side it was heard on kept.
    auto merged = std::find_if(toned.begin(), toned.end(), [&](const ChannelReading& reading) {
      return sameIdent(reading, signal);
    });
    if (merged == toned.end()) {
      ChannelReading reading{signal, Emission::kA2A, std::nullopt, std::nullopt, apart};
      (apart < 0 ? reading.lsbHz : reading.usbHz) = offset;
      toned.push_back(std::move(reading));
      continue;
    }
    std::optional<double>& side = apart < 0 ? merged->lsbHz : merged->usbHz;
    if (!side || signal.confidence > merged->heard.confidence) side = offset;
    if (signal.confidence > merged->heard.confidence) {
      const double first = std::min(merged->heard.firstSeconds, signal.firstSeconds);
      const double last = std::max(merged->heard.lastSeconds, signal.lastSeconds);
      merged->heard = signal;
      merged->offsetHz = apart;
      merged->heard.firstSeconds = first;
      merged->heard.lastSeconds = last;
    } else {
      merged->heard.firstSeconds = std::min(merged->heard.firstSeconds, signal.firstSeconds);
      merged->heard.lastSeconds = std::max(merged->heard.lastSeconds, signal.lastSeconds);
    }
  }
  // Of the tones' readings heard at one time, one is the beacon's: the one
  // heard alike on both sides of the carrier at one offset, which no
  // neighbour's keying left beside a notch mimics; else the more confident.
  const auto bothSides = [](const ChannelReading& r) {
    return r.lsbHz && r.usbHz && std::abs(*r.lsbHz - *r.usbHz) <= kUsualNearHz;
  };
  const auto outranks = [&](const ChannelReading& a, const ChannelReading& b) {
    if (bothSides(a) != bothSides(b)) return bothSides(a);
    return a.heard.confidence > b.heard.confidence;
  };
  const std::vector<ChannelReading> tonedBefore = toned;
  std::erase_if(toned, [&](const ChannelReading& reading) {
    return std::any_of(tonedBefore.begin(), tonedBefore.end(), [&](const ChannelReading& other) {
      return overlap(other.heard, reading.heard) && outranks(other, reading);
    });
  });
  // A carrier is keyed or carries a keyed tone, not both at once: of the two
  // readings, the less confident is its neighbour's keying heard off pitch.
  const auto outweighed = [](const std::vector<ChannelReading>& by) {
    return [&by](const ChannelReading& reading) {
      return std::any_of(by.begin(), by.end(), [&](const ChannelReading& other) {
        return overlap(other.heard, reading.heard) &&
               other.heard.confidence > reading.heard.confidence;
      });
    };
  };
  const std::vector<ChannelReading> keyedBefore = keyed;
  std::erase_if(keyed, outweighed(toned));
  std::erase_if(toned, outweighed(keyedBefore));
  keyed.insert(keyed.end(), std::make_move_iterator(toned.begin()),
               std::make_move_iterator(toned.end()));
  return keyed;
}

}  // namespace varnolt::band
