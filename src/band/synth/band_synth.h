// I/Q recordings of a stretch of the band made to order, for the band's tests
// and benchmark: beacons on their carriers, A1A (the carrier keyed) or A2A
// (a steady carrier and a keyed tone on one or both sidebands), fading, in
// complex white noise at a carrier-to-noise ratio measured in 2.5 kHz.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "listen/synth/beacon_synth.h"
#include "morse/morse_table.h"

namespace varnolt::band::synth {

struct BandBeacon {
  listen::synth::Beacon keying;  // ident, speed, polarity, DAID; its pitch and fading unused
  double offsetHz = 0;           // the carrier, from the centre
  bool a2a = true;
  double toneHz = 1020;
  bool lsb = true, usb = true;  // A2A: the sidebands keyed
  double cnrDb = 20;
  double modulation = 0.8;  // A2A: depth, both sidebands together
  double qsbDb = 0, qsbPeriodSeconds = 30;
};

class BandSynth {
 public:
  BandSynth(const MorseTable& table, double rate, double seconds, std::vector<BandBeacon> beacons,
            std::uint32_t seed, double noiseRms = 0.003);
  ~BandSynth();
  // The next samples into the front of `out`; how many (0 at the end).
  std::size_t render(std::span<std::complex<float>> out);
  std::size_t samples() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole recording at once.
std::vector<std::complex<float>> renderBand(const MorseTable& table, double rate, double seconds,
                                            std::vector<BandBeacon> beacons, std::uint32_t seed);

}  // namespace varnolt::band::synth
