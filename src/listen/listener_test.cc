#include "listen/listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "listen/synth/beacon_synth.h"
#include "listen/tempo.h"
#include "morse/solver.h"

namespace varnolt::listen {
namespace {

ListenReport listen(const std::vector<float>& samples, double rate, std::size_t block = 1000) {
  Listener listener(rate, builtInMorseTable());
  for (std::size_t i = 0; i < samples.size(); i += block)
    listener.feed(std::span(samples).subspan(i, std::min(block, samples.size() - i)));
  return listener.finish();
}

// The default 7 wpm lies below kNarrowBelowWpm, so a beacon read at about that speed is also read
// a second time through the narrower band.
synth::Beacon beacon(std::string ident, bool negative, bool daid, double pitch = 1020,
                     double wpm = 7) {
  synth::Beacon b;
  b.wpm = wpm;
  b.ident = std::move(ident);
  b.negative = negative;
  b.daid = daid;
  b.pitchHz = pitch;
  b.negativeDepthDb = 15;
  b.startFraction = 0.4;
  return b;
}

// The solver may list an ident with its "=", while Case::ident never has one; stripping it lets
// the two be compared.
std::string withoutDaid(std::string ident) {
  if (ident.ends_with('=')) ident.pop_back();
  return ident;
}

struct Case {
  const char* name;
  synth::Beacon beacon;
  Polarity polarity;
  const char* heard;
  const char* ident;  // without "=": the solver's rule for it is its own
};

class ReadsBeacon : public testing::TestWithParam<Case> {};

// One beacon at +6 dB in 2.5 kHz, 30 s at 8 kHz, starting inside its cycle.
TEST_P(ReadsBeacon, HearsItsKeyingAndNamesIt) {
  const Case& c = GetParam();
  synth::Recording recording{8000, 30, 6, 3, {c.beacon}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  EXPECT_EQ(s.polarity, c.polarity);
  EXPECT_EQ(s.heard, c.heard);
  EXPECT_NEAR(s.pitchHz, c.beacon.pitchHz, 2);
  EXPECT_NEAR(s.wpm, c.beacon.wpm, 0.1 * c.beacon.wpm);
  EXPECT_NEAR(s.cycleSeconds, synth::cycleSeconds(builtInMorseTable(), c.beacon), 0.2);
  EXPECT_GE(s.repeats, 2);
  EXPECT_NEAR(s.snrDb, 6, 2);
  if (c.polarity == Polarity::kPositive) {
    EXPECT_EQ(s.idents, std::vector<std::string>{c.heard});
  } else {
    // Every ident that sounds alike, the one the marks spell first.
    std::vector<std::string> idents = s.idents,
                             alike = solveHeard(builtInMorseTable(), c.heard).value();
    ASSERT_FALSE(idents.empty());
    EXPECT_EQ(withoutDaid(idents.front()), c.ident);
    std::ranges::sort(idents);
    std::ranges::sort(alike);
    EXPECT_EQ(idents, alike);
  }
}

// The keying is drawn as the keying display draws the ident.
TEST(Listener, DrawsThePositiveAsTheKeyingLine) {
  synth::Recording recording{8000, 30, 10, 4, {beacon("KRT", false, false)}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].keying, "___ _ ___   _ ___ _   ___");
}

// A negative is heard as the tones that fill the positive's gaps. DRE has gaps of 1, 1, 3, 1, 1, 3
// units, parted by elements of 1, 1, 1, 3, 1, so the tones group as dot dot dash dot, then dot
// dash: FA. The "=" is reversed for negatives: it marks the long tone heard whole, so it is there
// without a DAID and gone with one.
INSTANTIATE_TEST_SUITE_P(
    Beacons, ReadsBeacon,
    testing::Values(
        Case{"Positive", beacon("KRT", false, false), Polarity::kPositive, "KRT", "KRT"},
        Case{"PositiveDaid", beacon("KRT", false, true), Polarity::kPositive, "KRT=", "KRT"},
        Case{"NegativeDre", beacon("DRE", true, false), Polarity::kNegative, "FA=", "DRE"},
        Case{"NegativeDaid", beacon("DRE", true, true), Polarity::kNegative, "FA", "DRE"},
        Case{"NegativeCf", beacon("CF", true, false, 400), Polarity::kNegative, "ILE=", "CF"},
        Case{"NegativeGru", beacon("GRU", true, false), Polarity::kNegative, "ERL=", "GRU"},
        Case{"NegativeBkl", beacon("BKL", true, false), Polarity::kNegative, "VINI=", "BKL"},
        Case{"Fast", beacon("GRU", false, false, 600, 20), Polarity::kPositive, "GRU", "GRU"},
        Case{"Slow", beacon("KRT", true, false, 600, 4), Polarity::kNegative, "INA=", "KRT"}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(Listener, ReadsTwoBeaconsInOnePassbandApart) {
  synth::Beacon weaker = beacon("CF", true, false, 400);
  weaker.level = 0.2;
  synth::Recording recording{8000, 30, 10, 5, {beacon("GRU", false, true, 1020), weaker}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 2u);
  EXPECT_EQ(report.signals[0].heard, "GRU=");
  EXPECT_NEAR(report.signals[0].pitchHz, 1020, 2);
  EXPECT_EQ(report.signals[1].heard, "ILE=");
  EXPECT_NEAR(report.signals[1].pitchHz, 400, 2);
}

// A 48 kHz recording with 10 dB of fading, the negative's carrier down only 12 dB.
TEST(Listener, HoldsThroughFadingAtAnotherRate) {
  synth::Beacon b = beacon("BKL", true, false, 700);
  b.qsbDb = 10;
  b.qsbPeriodSeconds = 15;
  b.negativeDepthDb = 12;
  b.wpm = 9;
  synth::Recording recording{48000, 30, 6, 6, {b}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate, 4096);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, "VINI=");
}

// A negative's long dash that fills the gap, a letter space either side,
// keys the same runs as a positive ident with a silent gap (NF= as TLA).
// Its carrier, down only 13 dB for its marks, sits under the noise in the
// deepest of them but clearly above it through the middles of the silences:
// no positive's silences hold that.
TEST(Listener, HearsTheNegativesCarrierUnderAFillingDash) {
  synth::Beacon b = beacon("NF", true, true, 1180, 6);
  b.negativeDepthDb = 13;
  b.daidSeconds = 1.6;
  b.gapSeconds = b.daidSeconds + 6 * 1.2 / b.wpm;
  synth::Recording recording{8000, 45, 0, 9, {b}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].polarity, Polarity::kNegative);
  ASSERT_FALSE(report.signals[0].idents.empty());
  EXPECT_EQ(report.signals[0].idents.front(), "NF=");
}

// A slow beacon 12 dB under the noise in 2.5 kHz: through the wide band the
// noise cuts its elements short, and the fold reads a fast, unsure E.
// Beacons key slowly: through a slow beacon's band it reads.
TEST(Listener, ReadsAFaintBeaconThroughASlowBeaconsBand) {
  synth::Beacon b = beacon("DFM", false, false, 1200, 8);
  b.startFraction = 0.3;
  b.jitter = 0.04;
  synth::Recording recording{8000, 40, -12, 6, {b}};
  const ListenReport report =
      listen(synth::render(builtInMorseTable(), recording), recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].polarity, Polarity::kPositive);
  EXPECT_EQ(report.signals[0].heard, "DFM");
}

TEST(Listener, SilenceIsNoTone) {
  // Ten seconds is well over kShortestStretchSeconds; a shorter silence would give kNoTone without
  // being read at all.
  const ListenReport report = listen(std::vector<float>(8000 * 10, 0.0f), 8000);
  EXPECT_DOUBLE_EQ(report.seconds, 10.0);
  EXPECT_TRUE(report.signals.empty());
  EXPECT_EQ(report.nothing, NothingHeard::kNoTone);
}

// A damaged float file's NaN and infinity are heard as silence.
TEST(Listener, HearsThroughSamplesThatAreNoNumbers) {
  synth::Recording recording{8000, 30, 10, 8, {beacon("KRT", false, false)}};
  std::vector<float> samples = synth::render(builtInMorseTable(), recording);
  for (std::size_t i = 0; i < samples.size(); i += 997)
    samples[i] =
        i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  const ListenReport report = listen(samples, recording.sampleRate);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, "KRT");
}

// Values far past full scale neither overflow nor stop the reading.
TEST(Listener, ReadsThroughAbsurdValues) {
  std::vector<float> samples(8000 * 10);
  // These values are finite, so feed() clamps them to kLoudest instead of silencing them; the
  // square of 1e30 would overflow a float.
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = n % 2 ? 1e30f : -1e30f;
  const ListenReport report = listen(samples, 8000);
  EXPECT_DOUBLE_EQ(report.seconds, 10.0);
  EXPECT_TRUE(report.signals.empty());
}

TEST(Listener, SteadyToneIsAToneWithoutKeying) {
  std::vector<float> tone(8000 * 20);
  for (std::size_t n = 0; n < tone.size(); ++n)
    tone[n] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 800 * n / 8000.0));
  const ListenReport report = listen(tone, 8000);
  EXPECT_TRUE(report.signals.empty());
  // `nothing` separates this from silence: a tone was found, but no reading of it gave a signal.
  EXPECT_EQ(report.nothing, NothingHeard::kToneWithoutKeying);
}

// Live: the ident comes out of takeNew once, while the recording goes on;
// the status shows the newest keying only when asked to (it costs a reading).
TEST(Listener, GivesEachSignalOnceWhileListening) {
  synth::Recording recording{8000, 40, 10, 7, {beacon("KRT", false, false)}};
  const std::vector<float> samples = synth::render(builtInMorseTable(), recording);
  for (const bool recentKeying : {true, false}) {
    SCOPED_TRACE(recentKeying);
    Listener listener(8000, builtInMorseTable(), {.recentKeying = recentKeying});
    std::vector<HeardSignal> taken;
    for (std::size_t i = 0; i < samples.size(); i += 800) {
      listener.feed(std::span(samples).subspan(i, std::min<std::size_t>(800, samples.size() - i)));
      for (HeardSignal& s : listener.takeNew()) taken.push_back(std::move(s));
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].heard, "KRT");
    EXPECT_GT(listener.status().levelDb, -30);
    EXPECT_NEAR(listener.status().pitchHz, 1020, 2);
    EXPECT_EQ(listener.status().recentKeying.find('_') != std::string::npos, recentKeying);
  }
}

// The trainer's first tempo, 150, sounds a dot of 155 ms.
TEST(Tempo, MatchesTheTrainersDot) {
  // A shorter dot means a higher tempo; the next two lines try dots far shorter and far longer
  // than this one.
  EXPECT_EQ(tempoForDot(0.155), 150);
  EXPECT_EQ(tempoForDot(0.01), 255);
  EXPECT_EQ(tempoForDot(2.0), 32);
}

// The trainer's own positive of KRT at tempo 150, as its square wave sounds it:
// notes sounded 7/8 of their length, so tones run long and gaps short (a letter
// gap measures over four dots), and each odd harmonic carries the keying too.
TEST(ListenerTest, ReadsAWeightedSquareWaveKeyerOnceAndWhole) {
  constexpr double kRate = 8000, kPitch = 440;
  struct Piece {
    bool tone;
    double ms;
  };
  const std::vector<Piece> krt = {{true, 350}, {false, 132}, {true, 155}, {false, 102},
                                  {true, 350}, {false, 582}, {true, 155}, {false, 102},
                                  {true, 350}, {false, 132}, {true, 155}, {false, 552},
                                  {true, 350}, {false, 1650}};
  std::vector<float> samples;
  // The length is checked only between repetitions, so the recording ends on a whole one: six of
  // 5.117 s, about 30.7 s.
  while (samples.size() < 30 * kRate) {
    for (const Piece& piece : krt) {
      const auto count = static_cast<std::size_t>(piece.ms * kRate / 1000);
      for (std::size_t i = 0; i < count; ++i) {
        // A square wave's odd harmonics, as far as a receiver's audio reaches.
        const double t = static_cast<double>(samples.size()) / kRate;
        // At 440 Hz the loop adds 440, 1320 and 2200 Hz; the seventh harmonic, 3080 Hz, is past
        // the limit. Time runs on through the silences, so the phase doesn't restart with each
        // tone.
        double wave = 0;
        for (int k = 1; k * kPitch < 3000; k += 2)
          wave += std::sin(2 * std::numbers::pi * k * kPitch * t) / k;
        samples.push_back(piece.tone ? static_cast<float>(0.3 * wave) : 0.0f);
      }
    }
  }
  const ListenReport report = listen(samples, kRate);
  // A harmonic that reads alike must be folded into the fundamental: 1320 / 440 is 3, which
  // harmonicOf accepts, and the reading with the higher SNR is kept.
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_NEAR(report.signals[0].pitchHz, kPitch, 2);
  EXPECT_EQ(report.signals[0].polarity, Polarity::kPositive);
  EXPECT_EQ(report.signals[0].heard, "KRT");
}

}  // namespace
}  // namespace varnolt::listen
