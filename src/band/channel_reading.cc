#include "band/channel_reading.h"

#include <algorithm>
#include <cmath>

namespace varnolt::band {
namespace {

constexpr double kUsualOffsetsHz[] = {400, 1020, 1050};
constexpr double kUsualNearHz = 15;

bool nearUsualOffset(double apartHz) {
  return std::any_of(std::begin(kUsualOffsetsHz), std::end(kUsualOffsetsHz),
                     [&](double offset) { return std::abs(std::abs(apartHz) - offset) <= kUsualNearHz; });
}

bool overlap(const listen::HeardSignal& a, const listen::HeardSignal& b) {
  return a.firstSeconds <= b.lastSeconds && b.firstSeconds <= a.lastSeconds;
}

bool sameIdent(const ChannelReading& reading, const listen::HeardSignal& signal) {
  return !signal.idents.empty() && !reading.heard.idents.empty() &&
         signal.idents.front() == reading.heard.idents.front();
}

bool sameBeacon(const ChannelReading& reading, const listen::HeardSignal& signal) {
  return overlap(reading.heard, signal) || sameIdent(reading, signal);
}

}  // namespace

std::vector<ChannelReading> readChannel(std::span<const listen::HeardSignal> heard,
                                        double carrierPitchHz,
                                        std::span<const double> otherPitchesHz) {
  std::vector<ChannelReading> keyed, toned;
  for (const listen::HeardSignal& signal : heard) {
    const double apart = signal.pitchHz - carrierPitchHz;
    const bool usual = nearUsualOffset(apart);
    const bool anotherCarrier = std::any_of(otherPitchesHz.begin(), otherPitchesHz.end(),
        [&](double other) {
          const double from = std::abs(signal.pitchHz - other);
          return from <= kKeyedCarrierHz || (from <= kOtherCarrierHz && !usual);
        });
    if (std::abs(apart) <= kKeyedCarrierHz) {
      keyed.push_back({signal, Emission::kA1A, std::nullopt, std::nullopt, std::nullopt});
      continue;
    }
    if (anotherCarrier || std::abs(apart) < kLowestToneOffsetHz ||
        std::abs(apart) > kHighestToneOffsetHz)
      continue;
    const bool othersTone = std::any_of(otherPitchesHz.begin(), otherPitchesHz.end(),
        [&](double other) { return nearUsualOffset(signal.pitchHz - other); });
    if (othersTone && !usual) continue;
    const double offset = std::abs(apart);
    auto merged = std::find_if(toned.begin(), toned.end(),
                               [&](const ChannelReading& reading) { return sameBeacon(reading, signal); });
    if (merged != toned.end() && !sameIdent(*merged, signal)) {
      if (signal.confidence > merged->heard.confidence) {
        *merged = {signal, Emission::kA2A, std::nullopt, std::nullopt, apart};
        (apart < 0 ? merged->lsbHz : merged->usbHz) = offset;
      }
      continue;
    }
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
  // A keyed carrier has no tone sidebands: what seemed one beside it is its
  // own keying heard off its pitch, or a neighbour's.
  std::erase_if(toned, [&](const ChannelReading& reading) {
    return std::any_of(keyed.begin(), keyed.end(),
                       [&](const ChannelReading& k) { return overlap(k.heard, reading.heard); });
  });
  keyed.insert(keyed.end(), std::make_move_iterator(toned.begin()),
               std::make_move_iterator(toned.end()));
  return keyed;
}

}  // namespace varnolt::band
