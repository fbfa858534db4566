// Beacon recordings made to order, for the listener's tests and benchmark:
// an ident keyed at a pitch and speed, repeated with its gap (or DAID), in
// positive or negative keying, with a worn keyer's timing, fading, and white
// noise at a signal-to-noise ratio measured in 2.5 kHz.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morse/morse_table.h"

namespace varnolt::listen::synth {

struct Beacon {
  std::string ident;  // letters and digits; no "=": see `daid`
  bool daid = false;
  bool negative = false;
  double wpm = 7;
  double pitchHz = 1020;
  double level = 0.3;           // peak amplitude of the tone, full scale 1
  double negativeDepthDb = 40;  // how far the carrier drops for a negative's silence
  double gapSeconds = 4;        // silence (positive) or long tone (negative) between repeats
  double daidSeconds = 1.5;     // the DAID's long dash, sent in the middle of the gap
  double dotScale = 1, dashScale = 1, spaceScale = 1;  // a worn keyer's timing
  double jitter = 0;  // random spread of each element, as a fraction of its length
  double qsbDb = 0;   // peak-to-trough fading
  double qsbPeriodSeconds = 20;
  double startFraction = 0;  // where in its cycle the recording starts, 0..1
  double driftHz = 0;        // pitch change over the recording
};

struct Recording {
  double sampleRate = 8000;
  double seconds = 20;
  double snrDb = 100;  // of the first beacon's tone, in 2.5 kHz; above 90: no noise
  std::uint32_t seed = 1;
  std::vector<Beacon> beacons;
};

// The cycle of one beacon in seconds, without jitter.
double cycleSeconds(const MorseTable& table, const Beacon& beacon);

// Mono samples of the recording.
std::vector<float> render(const MorseTable& table, const Recording& recording);

}  // namespace varnolt::listen::synth
