// One tone brought down to 0 Hz and narrowed to the band its keying fills,
// at the envelope rate: every later step works on these samples' power.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace varnolt::listen {

constexpr double kEnvelopeRate = 200;  // 5 ms a frame: a 20 WPM dot is 12 frames

struct Baseband {
  std::vector<float> power;     // |z|^2 at kEnvelopeRate, aligned with the input
  double noiseBandwidthHz = 0;  // of the filter, for the noise that passes it
};

// The band wide enough for keying up to 20 WPM and a few Hz of drift.
constexpr double kWideBandHz = 20;

// `bandHz` each way from the pitch.
Baseband baseband(std::span<const float> samples, double rate, double pitchHz,
                  double bandHz = kWideBandHz);

}  // namespace varnolt::listen
