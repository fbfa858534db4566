// Where the tones are: peaks of the averaged spectrum between 200 and 3000 Hz
// that stand clear of the noise floor.
#pragma once

#include <span>
#include <vector>

namespace varnolt::listen {

struct Tone {
  double pitchHz = 0;
  double clearDb = 0;  // how far the peak stands above the floor
};

struct ToneSearch {
  std::vector<Tone> tones;  // strongest first
  double noiseDensity = 0;  // the floor's power per Hz, one-sided
};

ToneSearch findTones(std::span<const float> samples, double rate);

}  // namespace varnolt::listen
