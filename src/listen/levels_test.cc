// The keyed and unkeyed levels through deep slow fading: every frame on its
// side of half the contrast, and a fading beacon read with its polarity.
#include "listen/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "listen/baseband.h"
#include "listen/listener.h"

namespace varnolt::listen {
namespace {

// K R T as units, then a gap of 4 s: "_" a unit of tone, " " a unit of silence.
const std::string kKrt = "___ _ ___   _ ___ _   ___";

struct Fading {
  const char* name;
  bool negative;
  double fadeDb;         // from the top of the fade to its bottom
  double periodSeconds;  // of the fade
};

// Power of the tone over a fixed noise: keyed per `units`, the carrier of a
// negative 20 dB down for its marks, the whole tone fading as a cosine.
struct Envelope {
  std::vector<float> power;
  std::vector<bool> keyed;  // the mark's tone sounds (positive) or the carrier drops (negative)
  std::vector<bool> nearEdge;
};

constexpr double kUnitSeconds = 0.15, kGapSeconds = 4, kNoise = 1e-4, kTone = 1;

Envelope envelopeOf(const Fading& c, double seconds) {
  Envelope e;
  const auto n = static_cast<std::size_t>(seconds * kEnvelopeRate);
  const double cycle = static_cast<double>(kKrt.size()) * kUnitSeconds + kGapSeconds;
  const auto markAt = [&](double t) {
    const double x = std::fmod(t, cycle);
    const auto unit = static_cast<std::size_t>(x / kUnitSeconds);
    return unit < kKrt.size() && kKrt[unit] == '_';
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kEnvelopeRate;
    const bool mark = markAt(t);
    const double fade =
        std::pow(10.0, -c.fadeDb / 20 * (1 - std::cos(2 * std::numbers::pi * t / c.periodSeconds)));
    const double keyedLevel = c.negative ? (mark ? 0.01 : 1.0) : (mark ? 1.0 : 0.0);
    e.power.push_back(static_cast<float>(kTone * fade * keyedLevel + kNoise));
    e.keyed.push_back(c.negative ? !mark : mark);
    const double edge = 0.03;  // the smoothing's reach either side of a change
    e.nearEdge.push_back(markAt(t - edge) != mark || markAt(t + edge) != mark);
  }
  return e;
}

class FollowsTheFading : public testing::TestWithParam<Fading> {};

// The tone's level at the bottom of a fade lies below its unkeyed level at the
// top: one threshold for the stretch, or levels that lag the fade, put the
// faded tone on the wrong side.
TEST_P(FollowsTheFading, EveryFrameOnItsSideOfHalfTheContrast) {
  const Fading& c = GetParam();
  const Envelope e = envelopeOf(c, 40);
  const std::vector<float> smooth = boxcar(e.power, 8, false);
  const Levels levels = localLevels(smooth, kNoise);
  ASSERT_EQ(levels.low.size(), smooth.size());
  int wrong = 0, firstWrong = -1;
  // The first and last seconds hold half a window.
  for (std::size_t i = kEnvelopeRate; i + kEnvelopeRate < smooth.size(); ++i) {
    if (e.nearEdge[i]) continue;
    const bool above = (smooth[i] - levels.low[i]) / levels.contrast[i] > 0.5f;
    if (above != e.keyed[i]) {
      if (firstWrong < 0) firstWrong = static_cast<int>(i);
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "first at " << firstWrong / kEnvelopeRate << " s";
  EXPECT_GT(levels.keyedShare, 0.5);  // keyed, not a steady carrier
}

INSTANTIATE_TEST_SUITE_P(Fades, FollowsTheFading,
                         testing::Values(Fading{"PositiveTwentyDbEveryFourSeconds", false, 20, 4},
                                         Fading{"PositiveTwentyDbEveryTenSeconds", false, 20, 10},
                                         Fading{"PositiveTenDbEveryThirtySeconds", false, 10, 30},
                                         Fading{"NegativeTwentyDbEveryFourSeconds", true, 20, 4},
                                         Fading{"NegativeTwentyDbEveryTenSeconds", true, 20, 10},
                                         Fading{"NegativeFifteenDbEverySixSeconds", true, 15, 6}),
                         [](const testing::TestParamInfo<Fading>& p) {
                           return std::string(p.param.name);
                         });

// The same fading on a recording, through the whole listener: the ident and,
// above all, the polarity (a negative whose long tone fades reads as a
// positive whose gaps hold the fade's peaks).
class ReadsThroughTheFading : public testing::TestWithParam<Fading> {};

TEST_P(ReadsThroughTheFading, WithItsIdentAndPolarity) {
  const Fading& c = GetParam();
  constexpr double kRate = 8000, kPitchHz = 700, kSeconds = 45;
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0, 1);
  // 10 dB in 2.5 kHz at the top of the fade.
  const double sigma = std::sqrt(0.3 * 0.3 / 2 / (10 * 2500 / (kRate / 2)));
  const double cycle = static_cast<double>(kKrt.size()) * kUnitSeconds + kGapSeconds;
  std::vector<float> samples(static_cast<std::size_t>(kSeconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const auto unit = static_cast<std::size_t>(std::fmod(t, cycle) / kUnitSeconds);
    const bool mark = unit < kKrt.size() && kKrt[unit] == '_';
    const double level = c.negative ? (mark ? 0.1 : 1.0) : (mark ? 1.0 : 0.0);
    const double fade =
        std::pow(10.0, -c.fadeDb / 40 * (1 - std::cos(2 * std::numbers::pi * t / c.periodSeconds)));
    samples[i] = static_cast<float>(
        0.3 * level * fade * std::sin(2 * std::numbers::pi * kPitchHz * t) + sigma * gauss(random));
  }
  const MorseTable table = readMorseTable();
  Listener listener(kRate, table);
  for (std::size_t i = 0; i < samples.size(); i += 4000)
    listener.feed(std::span(samples).subspan(i, std::min<std::size_t>(4000, samples.size() - i)));
  const ListenReport report = listener.finish();
  ASSERT_EQ(report.signals.size(), 1u);
  const HeardSignal& s = report.signals[0];
  EXPECT_EQ(s.polarity, c.negative ? Polarity::kNegative : Polarity::kPositive);
  ASSERT_FALSE(s.idents.empty());
  EXPECT_EQ(s.idents.front(), "KRT");
}

INSTANTIATE_TEST_SUITE_P(
    Fades, ReadsThroughTheFading,
    testing::Values(Fading{"PositiveTwentyDbEveryFiveSeconds", false, 20, 5},
                    Fading{"NegativeTwentyDbEveryFiveSeconds", true, 20, 5},
                    Fading{"NegativeEighteenDbEveryTwelveSeconds", true, 18, 12},
                    Fading{"NegativeSteady", true, 0, 12}),
    [](const testing::TestParamInfo<Fading>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace varnolt::listen
