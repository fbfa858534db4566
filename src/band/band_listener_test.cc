#include "band/band_listener.h"

#include <gtest/gtest.h>

#include "band/synth/band_synth.h"

namespace varnolt::band {
namespace {

synth::BandBeacon beacon(const char* ident, double offsetHz, bool a2a, bool negative,
                         double cnrDb) {
  synth::BandBeacon b;
  b.keying.ident = ident;
  b.keying.negative = negative;
  b.keying.wpm = 8;
  b.keying.gapSeconds = 3;
  b.offsetHz = offsetHz;
  b.a2a = a2a;
  b.cnrDb = cnrDb;
  return b;
}

std::vector<BandSignal> listenTo(const std::vector<synth::BandBeacon>& beacons) {
  const MorseTable& table = builtInMorseTable();
  const double rate = 48000;
  const std::vector<std::complex<float>> iq = synth::renderBand(table, rate, 40, beacons, 7);
  BandListener listener(rate, table, 2);
  for (std::size_t at = 0; at < iq.size(); at += 10000)
    listener.feed(std::span(iq).subspan(at, std::min<std::size_t>(10000, iq.size() - at)));
  return listener.finish();
}

// Three beacons, two of them 0.5 kHz apart: an A2A on both sidebands, an A1A,
// and a negative A2A on its upper sideband alone.
TEST(BandListener, NamesEachCarrierItsOwnBeacon) {
  synth::BandBeacon upper = beacon("CF", 2000, true, true, 22);
  upper.lsb = false;
  upper.toneHz = 400;
  const std::vector<synth::BandBeacon> beacons = {beacon("KRT", -6000, true, false, 25),
                                                  beacon("SRT", 1500, false, false, 20), upper};
  const std::vector<BandSignal> signals = listenTo(beacons);
  ASSERT_EQ(signals.size(), 3U);
  const struct {
    const char* ident;
    double offsetHz;
    Emission emission;
    listen::Polarity polarity;
    double lsb, usb;
  } expected[] = {
      {"KRT", -6000, Emission::kA2A, listen::Polarity::kPositive, 1020, 1020},
      {"SRT", 1500, Emission::kA1A, listen::Polarity::kPositive, 0, 0},
      {"CF", 2000, Emission::kA2A, listen::Polarity::kNegative, 0, 400},
  };
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const BandSignal& s = signals[i];
    ASSERT_FALSE(s.reading.heard.idents.empty()) << i;
    EXPECT_EQ(s.reading.heard.idents.front(), expected[i].ident);
    EXPECT_NEAR(s.offsetHz, expected[i].offsetHz, 2);
    EXPECT_EQ(s.reading.emission, expected[i].emission) << expected[i].ident;
    EXPECT_EQ(s.reading.heard.polarity, expected[i].polarity) << expected[i].ident;
    EXPECT_NEAR(s.reading.lsbHz.value_or(0), expected[i].lsb, 5) << expected[i].ident;
    EXPECT_NEAR(s.reading.usbHz.value_or(0), expected[i].usb, 5) << expected[i].ident;
  }
}

synth::BandBeacon sideband(synth::BandBeacon b, bool lsb) {
  b.lsb = lsb;
  b.usb = !lsb;
  return b;
}

// Neighbours about 1 kHz apart put a beacon's carrier near another's 1020 Hz
// tone: each beacon still named from its own channel.
TEST(BandListener, NamesBeaconsWhoseNeighboursSoundBesideTheirTones) {
  const struct {
    const char* what;
    std::vector<synth::BandBeacon> beacons;
  } scenes[] = {
      // A keyed carrier 1 kHz below sounds in the channel at a fifth of the
      // upper tone's pitch, and one 995 Hz below at a third of the keyed
      // carrier's: a channel cut out of I/Q holds no harmonics.
      {"multiples",
       {beacon("AE", -7000, false, false, 25), sideband(beacon("FK", -6000, true, false, 20), false),
        beacon("LLJ", 4000, false, false, 25), beacon("FP", 4995, false, false, 12)}},
      // A steady carrier 17 Hz from the only keyed tone.
      {"carrier beside the tone",
       {beacon("BRD", -5000, true, false, 20), sideband(beacon("OH", -3997, true, false, 20), true)}},
  };
  for (const auto& scene : scenes) {
    const std::vector<BandSignal> signals = listenTo(scene.beacons);
    for (const synth::BandBeacon& b : scene.beacons) {
      const bool named = std::any_of(signals.begin(), signals.end(), [&](const BandSignal& s) {
        return std::abs(s.offsetHz - b.offsetHz) < 5 && !s.reading.heard.idents.empty() &&
               s.reading.heard.idents.front() == b.keying.ident;
      });
      EXPECT_TRUE(named) << scene.what << ": " << b.keying.ident;
    }
  }
}

}  // namespace
}  // namespace varnolt::band
