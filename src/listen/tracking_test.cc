// The listener in time and on the band: the DAID's three forms, beacons that
// come and go at one pitch, an A2A carrier, static crashes, DC. Each fixture
// is keyed here from its own units, not by the test synth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "listen/listener.h"

namespace varnolt::listen {
namespace {

constexpr double kRate = 8000;

// One cycle of keying: "_" a unit of tone, " " a unit of silence; `tail`
// seconds of silence (positive) or tone (negative) after it.
struct Keyed {
  std::string units;
  double unitSeconds = 0.15;
  double tailSeconds = 4;
  bool negative = false;
  double pitchHz = 800;
  double from = 0, to = 1e9;  // seconds the beacon is on
  double phaseSeconds = 0;    // how far into its cycle it comes on
};

// White noise at `snrDb` (in 2.5 kHz) of a 0.3 tone, and the beacons.
std::vector<float> recording(double seconds, const std::vector<Keyed>& beacons, double snrDb = 12,
                             unsigned seed = 1) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  const double sigma = std::sqrt(0.3 * 0.3 / 2 / (std::pow(10, snrDb / 10) * 2500 / 4000));
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(sigma * gauss(random));
  for (const Keyed& b : beacons) {
    const double cycle = static_cast<double>(b.units.size()) * b.unitSeconds + b.tailSeconds;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      if (t < b.from || t >= b.to) continue;
      const double x = std::fmod(t - b.from + b.phaseSeconds, cycle);
      const auto unit = static_cast<std::size_t>(x / b.unitSeconds);
      bool key = unit < b.units.size() && b.units[unit] == '_';
      if (b.negative) key = !key;
      out[i] += static_cast<float>((key          ? 0.3
                                    : b.negative ? 0.03
                                                 : 0) *
                                   std::sin(2 * std::numbers::pi * b.pitchHz * t));
    }
  }
  return out;
}

// `ignored`: a band of pitches left to another listener.
ListenReport listen(const std::vector<float>& samples,
                    std::optional<std::pair<double, double>> ignored = std::nullopt) {
  Listener listener(kRate, builtInMorseTable());
  if (ignored) listener.ignoreTones(ignored->first, ignored->second);
  for (std::size_t i = 0; i < samples.size(); i += 4000)
    listener.feed(std::span(samples).subspan(i, std::min<std::size_t>(4000, samples.size() - i)));
  return listener.finish();
}

const std::string kKrt = "___ _ ___   _ ___ _   ___";

struct DaidCase {
  const char* name;
  std::string units;
  double tailSeconds;
  bool negative;
  const char* ident;  // first among the idents
};

class ReadsTheDaid : public testing::TestWithParam<DaidCase> {};

TEST_P(ReadsTheDaid, AsTheEqualsSignAfterTheIdent) {
  const DaidCase& c = GetParam();
  const ListenReport report =
      listen(recording(40, {{c.units, 0.15, c.tailSeconds, c.negative, 800}}));
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  EXPECT_EQ(s.polarity, c.negative ? Polarity::kNegative : Polarity::kPositive);
  ASSERT_FALSE(s.idents.empty());
  EXPECT_EQ(s.idents.front(), c.ident);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadsTheDaid,
    testing::Values(
        DaidCase{"NineUnitsThenTheGap", kKrt + "   " + std::string(9, '_'), 4, false, "KRT="},
        DaidCase{"SecondsThenAPause", kKrt + "     " + std::string(20, '_'), 3, false, "KRT="},
        DaidCase{"NegativeNineUnits", kKrt + "   " + std::string(9, '_'), 4, true, "KRT="},
        DaidCase{"NegativeWithout", kKrt, 4, true, "KRT"},
        // The dash fills the gap, a letter space either side of it.
        DaidCase{"FillsTheGap", kKrt + "   " + std::string(30, '_'), 0.45, false, "KRT="},
        DaidCase{"NegativeFillsTheGap", kKrt + "   " + std::string(30, '_'), 0.45, true, "KRT="}),
    [](const testing::TestParamInfo<DaidCase>& p) { return std::string(p.param.name); });

// A slow beacon's lone space between two marks: a unit when the marks are
// dashes three times as long (M), a letter space when three times a dot's
// (EE); positive and negative.
struct LoneSpaceCase {
  const char* name;
  std::string units;
  bool negative;
  const char* ident;
};

class LoneSpace : public testing::TestWithParam<LoneSpaceCase> {};

TEST_P(LoneSpace, IsTheSpaceItsLengthSays) {
  const LoneSpaceCase& c = GetParam();
  // 5 WPM: a unit of 0.24 s.
  const ListenReport report = listen(recording(50, {{c.units, 0.24, 3, c.negative, 800}}));
  ASSERT_EQ(report.signals.size(), 1u);
  ASSERT_FALSE(report.signals[0].idents.empty());
  EXPECT_EQ(report.signals[0].idents.front(), c.ident);
}

INSTANTIATE_TEST_SUITE_P(SlowBeacons, LoneSpace,
                         testing::Values(LoneSpaceCase{"M", "___ ___", false, "M"},
                                         LoneSpaceCase{"NegativeM", "___ ___", true, "M"},
                                         LoneSpaceCase{"EE", "_   _", false, "EE"}),
                         [](const testing::TestParamInfo<LoneSpaceCase>& p) {
                           return std::string(p.param.name);
                         });

// B and a dash that fills the gap key the very runs of a negative TV without
// a carrier in its silences: either reading, but not a sure negative.
TEST(Tracking, AFilledGapThatReadsBothWaysIsNoSureNegative) {
  const ListenReport report =
      listen(recording(40, {{"___ _ _ _   " + std::string(17, '_'), 0.15, 0.45, false, 800}}));
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  if (s.polarity == Polarity::kPositive)
    EXPECT_EQ(s.heard, "B=");
  else
    EXPECT_LT(s.confidence, 0.5);
}

// Two beacons one after the other, at one pitch or near it: two signals,
// each with its own times, whether they fall in one piece of the track or
// two, and the second wherever the first left the track's pitch.
struct OneAfterAnotherCase {
  const char* name;
  double firstEnds, secondFrom, secondHz, seconds;
};

class OneAfterAnother : public testing::TestWithParam<OneAfterAnotherCase> {};

TEST_P(OneAfterAnother, AreTwoSignalsEachWithItsTimes) {
  const OneAfterAnotherCase& c = GetParam();
  const std::string gru = "___ ___ _   _ ___ _   _ _ ___";
  const ListenReport report =
      listen(recording(c.seconds, {{kKrt, 0.15, 3, false, 800, 0, c.firstEnds},
                                   {gru, 0.15, 3, false, c.secondHz, c.secondFrom, c.seconds}}));
  ASSERT_EQ(report.signals.size(), 2u);
  std::vector<HeardSignal> inTime = report.signals;
  std::ranges::sort(inTime, {}, &HeardSignal::firstSeconds);
  EXPECT_EQ(inTime[0].heard, "KRT");
  EXPECT_EQ(inTime[1].heard, "GRU");
  // From the first element heard to the last: within 2 s, and the 3 s
  // silence after each ident.
  EXPECT_LT(inTime[0].firstSeconds, 2);
  EXPECT_NEAR(inTime[0].lastSeconds, c.firstEnds, 5);
  EXPECT_NEAR(inTime[1].firstSeconds, c.secondFrom, 2);
  EXPECT_GT(inTime[1].lastSeconds, c.seconds - 5);
}

INSTANTIATE_TEST_SUITE_P(
    Beacons, OneAfterAnother,
    testing::Values(OneAfterAnotherCase{"InPiecesOfTheirOwn", 62, 64, 805, 130},
                    OneAfterAnotherCase{"InOnePiece", 30, 31, 800, 75},
                    OneAfterAnotherCase{"ThirtyHertzApart", 30, 30, 830, 75},
                    // Too few repetitions of the second in the first piece,
                    // and the rest of it too short to read alone; at the
                    // first's pitch, or at its own beside it.
                    OneAfterAnotherCase{"SecondLateInAPiece", 42, 44, 800, 75},
                    OneAfterAnotherCase{"ThirtyHertzApartLateInAPiece", 35, 36, 830, 75}),
    [](const testing::TestParamInfo<OneAfterAnotherCase>& p) { return std::string(p.param.name); });

// A beacon that comes on in the middle of its ident and goes in the middle
// of another, with a long gap: heard from when it came on to when it went,
// not only from its first whole repetition to its last.
struct ComesAndGoesCase {
  const char* name;
  bool negative;
  double phaseSeconds;
};

class ComesAndGoes : public testing::TestWithParam<ComesAndGoesCase> {};

TEST_P(ComesAndGoes, IsHeardWhileItIsOn) {
  const ComesAndGoesCase& c = GetParam();
  const ListenReport report =
      listen(recording(60, {{kKrt, 0.15, 6, c.negative, 800, 10, 50, c.phaseSeconds}}));
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  EXPECT_EQ(s.polarity, c.negative ? Polarity::kNegative : Polarity::kPositive);
  ASSERT_FALSE(s.idents.empty());
  EXPECT_EQ(s.idents.front(), "KRT");
  EXPECT_NEAR(s.firstSeconds, 10, 2);
  EXPECT_NEAR(s.lastSeconds, 50, 2);
}

INSTANTIATE_TEST_SUITE_P(Beacons, ComesAndGoes,
                         testing::Values(ComesAndGoesCase{"Positive", false, 2},
                                         ComesAndGoesCase{"Negative", true, 2},
                                         ComesAndGoesCase{"NegativeInItsGap", true, 6}),
                         [](const testing::TestParamInfo<ComesAndGoesCase>& p) {
                           return std::string(p.param.name);
                         });

// Two negative beacons one after the other, 6 Hz apart, at 6 dB: one piece
// of one track, whose fold over either cycle is unsure; read in halves, each
// beacon is named.
TEST(Tracking, TwoNegativeBeaconsInOnePieceAreEachNamed) {
  const std::string z3 = "___ ___ _ _   _ _ _ ___ ___", uwr = "_ _ ___   _ ___ ___   _ ___ _";
  const ListenReport report = listen(
      recording(60, {{z3, 0.17, 3, true, 1031, 0, 30}, {uwr, 0.23, 3, true, 1025, 31, 60}}, 6));
  const auto named = [&](const char* ident) {
    return std::ranges::any_of(report.signals, [&](const HeardSignal& s) {
      return s.polarity == Polarity::kNegative &&
             std::ranges::find(s.idents, ident) != s.idents.end();
    });
  };
  EXPECT_TRUE(named("Z3"));
  EXPECT_TRUE(named("UWR"));
}

// Three beacons one after the other at one pitch, the middle one read
// unsurely (a four-letter ident never reads surely) in the piece where the
// third reads surely: a signal of its own, not lost to the sure ones.
TEST(Tracking, AnUnsureBeaconBetweenTwoSureOnesIsKept) {
  const std::string krtu = kKrt + "   _ _ ___", gru = "___ ___ _   _ ___ _   _ _ ___";
  const ListenReport report = listen(recording(140, {{kKrt, 0.15, 3, false, 800, 0, 60},
                                                     {krtu, 0.15, 3, false, 800, 61, 100},
                                                     {gru, 0.15, 3, false, 800, 101, 140}}));
  std::vector<HeardSignal> inTime = report.signals;
  std::ranges::sort(inTime, {}, &HeardSignal::firstSeconds);
  std::vector<std::string> heard;
  for (const HeardSignal& s : inTime) heard.push_back(s.heard);
  EXPECT_EQ(heard, (std::vector<std::string>{"KRT", "KRTU", "GRU"}));
}

// A negative beacon that comes in faint, far below its later strength: its
// piece's fold is unsure and only the later half reads surely on its own,
// as the whole did; the beacon was there all along.
TEST(Tracking, ABeaconFaintAtFirstIsHeardFromItsStart) {
  const std::string q = "___ ___ _ ___";
  constexpr double kSnrDb = 6;
  std::vector<float> samples = recording(60, {{q, 0.15, 4, true, 1467, 1, 46}}, kSnrDb, 7);
  const std::vector<float> noise = recording(60, {}, kSnrDb, 7);
  for (std::size_t i = 0; i < static_cast<std::size_t>(23 * kRate); ++i)
    samples[i] = noise[i] + 0.25f * (samples[i] - noise[i]);
  const ListenReport report = listen(samples);
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  EXPECT_EQ(s.polarity, Polarity::kNegative);
  ASSERT_FALSE(s.idents.empty());
  EXPECT_EQ(s.idents.front(), "Q");
  EXPECT_LT(s.firstSeconds, 5);
  EXPECT_GT(s.lastSeconds, 42);
}

// An A2A beacon: a steady carrier 400 Hz below its keyed tone is the keyed
// signal's carrier, never a signal of its own.
TEST(Tracking, PairsAnA2aCarrierWithItsKeyedTone) {
  std::vector<float> samples = recording(40, {{kKrt, 0.15, 4, false, 1020}});
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] += static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 620 * i / kRate));
  const ListenReport report = listen(samples);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, "KRT");
  ASSERT_TRUE(report.signals[0].carrierHz && report.signals[0].offsetHz);
  EXPECT_NEAR(*report.signals[0].carrierHz, 620, 3);
  EXPECT_NEAR(*report.signals[0].offsetHz, 400, 3);
}

// Static crashes (10-50 ms, ten times the noise) in a positive beacon's
// spaces are no dots.
TEST(Tracking, StaticCrashesAreNoDots) {
  constexpr double kSnrDb = 10;
  std::vector<float> samples = recording(40, {{kKrt, 0.15, 4, false, 800}}, kSnrDb);
  const double sigma = std::sqrt(0.3 * 0.3 / 2 / (std::pow(10, kSnrDb / 10) * 2500 / 4000));
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0, 10 * sigma);
  for (double at = 0.7; at < 39; at += 1.3) {
    const auto from = static_cast<std::size_t>(at * kRate);
    const auto length = static_cast<std::size_t>((0.01 + 0.04 * (random() % 100) / 100.0) * kRate);
    for (std::size_t i = from; i < from + length && i < samples.size(); ++i)
      samples[i] += static_cast<float>(gauss(random));
  }
  const ListenReport report = listen(samples);
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, "KRT");
}

// A positive beacon through a receiver's AGC, with static: the gain falls
// within milliseconds when the tone sounds and climbs back over 0.4 s, so the
// noise swells through every gap; crashes of 5-60 ms lift the noise 4-15
// times, 1.5 a second. The beacon's speed, gap, pitch, level and phase are
// drawn from `seed`.
std::vector<float> throughAgcWithStatic(const std::string& units, double snrDb, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> gauss(0, 1);
  const double unit = 1.2 / (5 + 6 * u(random)), gap = 2 + 4 * u(random);
  const double pitch = 350 + 1300 * u(random), amplitude = 0.15 + 0.25 * u(random);
  const double cycle = static_cast<double>(units.size()) * unit + gap, phase = cycle * u(random);
  const double sigma =
      std::sqrt(amplitude * amplitude / 2 / (std::pow(10.0, snrDb / 10) * 2500 / (kRate / 2)));
  std::vector<float> samples(static_cast<std::size_t>(45 * kRate));
  double gain = 1, crashLeft = 0, crashLevel = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const auto at = static_cast<std::size_t>(std::fmod(t + phase, cycle) / unit);
    const bool mark = at < units.size() && units[at] == '_';
    double noise = sigma * gauss(random);
    if (crashLeft <= 0 && u(random) < 1.5 / kRate) {
      crashLeft = (0.005 + 0.055 * u(random)) * kRate;
      crashLevel = 4 + 11 * u(random);
    }
    if (crashLeft > 0) {
      noise *= crashLevel;
      --crashLeft;
    }
    const double x = (mark ? amplitude : 0) * std::sin(2 * std::numbers::pi * pitch * t) + noise;
    const double want = 1 / (1 + 8 * (mark ? amplitude : 0));
    gain += (want < gain ? 0.01 : 0.0003) * (want - gain);
    samples[i] = static_cast<float>(std::clamp(x * gain * 3, -1.0, 1.0));
  }
  return samples;
}

struct AgcCase {
  const char* ident;
  std::string units;
  unsigned seed;
};

class ThroughAgcWithStatic : public testing::TestWithParam<AgcCase> {};

// Seed 30's KVL: windows at a gap's ends split its swollen noise into two
// levels of their own, the upper one some 5 dB over the noise and 15-20 dB
// under the marks beside them; the gap grew from them as keying, and the
// beacon read as K+V+LK+V+L.
TEST_P(ThroughAgcWithStatic, TheSwollenGapIsNoKeying) {
  const AgcCase& c = GetParam();
  const ListenReport report = listen(throughAgcWithStatic(c.units, 10, c.seed));
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, c.ident);
}

INSTANTIATE_TEST_SUITE_P(Beacons, ThroughAgcWithStatic,
                         testing::Values(AgcCase{"KVL", "___ _ ___   _ _ _ ___   _ ___ _ _", 30},
                                         AgcCase{"KRT", kKrt, 6},
                                         AgcCase{"GRU", "___ ___ _   _ ___ _   _ _ ___", 32},
                                         AgcCase{"ZDW", "___ ___ _ _   ___ _ _   _ ___ ___", 18}),
                         [](const testing::TestParamInfo<AgcCase>& p) {
                           return std::string(p.param.ident) + std::to_string(p.param.seed);
                         });

// DC, or any constant, holds no tone at all.
TEST(Tracking, DcIsNoTone) {
  for (float level : {0.5f, -0.2f, 1.0f}) {
    const ListenReport report =
        listen(std::vector<float>(static_cast<std::size_t>(20 * kRate), level));
    EXPECT_TRUE(report.signals.empty()) << level;
    EXPECT_EQ(report.nothing, NothingHeard::kNoTone) << level;
  }
}

// A neighbouring channel's tone, left to that channel's listener, is not
// followed; a beacon beside the band it sits in still is.
TEST(Tracking, LeavesATonesBandToAnotherListener) {
  const std::string gru = "___ ___ _   _ ___ _   _ _ ___";
  const std::vector<float> samples =
      recording(40, {{kKrt, 0.15, 3, false, 800}, {gru, 0.15, 3, false, 1200}});
  const ListenReport report = listen(samples, std::pair{700.0, 900.0});
  ASSERT_EQ(report.signals.size(), 1u);
  EXPECT_EQ(report.signals[0].heard, "GRU");
  EXPECT_NEAR(report.signals[0].pitchHz, 1200, 10);
}

}  // namespace
}  // namespace varnolt::listen
