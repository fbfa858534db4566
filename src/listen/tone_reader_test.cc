// One tone's stretch read: a beacon heard over only part of it is read from
// the frames where it was heard.
#include "listen/tone_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "listen/baseband.h"
#include "morse/morse_table.h"

namespace varnolt::listen {
namespace {

constexpr double kNoise = 1e-4, kBandwidthHz = 40;

// The power of a tone through its filter: noise that the filter holds for
// some 25 ms, and the tone keyed on `units` from `from` to `to` seconds.
Baseband stretchOf(const std::string& units, double unitSeconds, double gapSeconds, double from,
                   double to, double seconds, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  const double cycle = static_cast<double>(units.size()) * unitSeconds + gapSeconds;
  const double keep = std::exp(-1.0 / 5);
  Baseband b;
  b.noiseBandwidthHz = kBandwidthHz;
  std::complex<double> noise = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * kEnvelopeRate); ++i) {
    const double t = static_cast<double>(i) / kEnvelopeRate;
    noise = keep * noise + std::sqrt((1 - keep * keep) * kNoise / 2) *
                               std::complex<double>(gauss(random), gauss(random));
    // From the middle of its cycle: it comes on and goes in the middle of an ident.
    const auto unit = static_cast<std::size_t>(std::fmod(t - from + 3.6, cycle) / unitSeconds);
    const bool mark = t >= from && t < to && unit < units.size() && units[unit] == '_';
    b.power.push_back(static_cast<float>(std::norm(noise + (mark ? std::sqrt(0.02) : 0.0))));
  }
  return b;
}

ToneReading read(const Baseband& b) {
  return readTone(b, 425, 2 * kNoise / kBandwidthHz, builtInMorseTable());
}

// Four cycles of ECZ in 34 s: counted as silence, the noise before it came
// and after it went took the C's dots from the fold.
TEST(ToneReader, ABeaconHeardForFourCyclesIsReadFromWhereItWasHeard) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const ToneReading r =
        read(stretchOf("_   ___ _ ___ _   ___ ___ _ _", 0.1875, 2.5, 1.25, 31.9, 34, seed));
    ASSERT_TRUE(r.signal) << seed;
    EXPECT_EQ(r.signal->heard, "ECZ") << seed;
    EXPECT_GE(r.signal->confidence, 0.5) << seed;
  }
}

}  // namespace
}  // namespace varnolt::listen
