#include "platform/sound/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sample_probe.h"

namespace varnolt {
namespace {

// Parses and queues each request in turn, then renders the lot.
std::vector<int16_t> render(const std::vector<std::string>& requests, ToneState state = {}) {
  Timeline timeline;
  for (const std::string& music : requests) {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state);
    EXPECT_TRUE(sounds.has_value()) << music;
    if (sounds) queueSounds(timeline, *sounds, 0);
  }
  std::vector<int16_t> samples(timeline.end);
  // In odd chunks, as the render thread would.
  for (size_t at = 0; at < samples.size(); at += 701) {
    const size_t n = std::min<size_t>(701, samples.size() - at);
    renderTimeline(timeline, at, std::span(samples).subspan(at, n));
  }
  return samples;
}

struct Expected {
  int steps;  // run length in steps
  int hz;     // 0 for silence
};

struct RenderCase {
  std::vector<std::string> requests;
  std::vector<Expected> runs;
};

TEST(SquareWaveTest, EveryToneAndSilenceLastsItsStepsAtItsPitch) {
  const RenderCase cases[] = {
      // A dot, a gap, a dash and a character gap at the first play's tempo.
      {{"O4MN", "T150", "L9", "A", "P19", "L4", "A", "P3"},
       {{62, 1760}, {8 + 33, 0}, {140, 1760}, {20 + 213, 0}}},
      {{"O4d8"}, {{87, 1175}, {12, 0}}},  // the error beep at tempo 120
      {{"T150", "L1", "A", "P19", "L9", "A"}, {{560, 1760}, {80 + 33, 0}, {62, 1760}, {8, 0}}},
      {{"T255O0L8A", "O6A", "P64", "O3G#64"},
       {{41, 110}, {5, 0}, {41, 7040}, {5 + 5, 0}, {4, 831}}},
  };
  for (const RenderCase& c : cases) {
    const std::string name = c.requests.front() + "...";
    const std::vector<int16_t> samples = render(c.requests);
    const std::vector<SampleRun> runs = sampleRuns(samples);
    ASSERT_EQ(runs.size(), c.runs.size()) << name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].tone, c.runs[i].hz != 0) << name << " run " << i;
      EXPECT_EQ(runs[i].frames, static_cast<size_t>(c.runs[i].steps) * kStepFrames)
          << name << " run " << i;
      if (c.runs[i].hz != 0) {
        const auto tone = std::span<const int16_t>(samples).subspan(runs[i].start, runs[i].frames);
        EXPECT_NEAR(zeroCrossingHz(tone), c.runs[i].hz, c.runs[i].hz * 0.002)
            << name << " run " << i;
      }
    }
  }
}

// Level in dB of the component at `hz` relative to a full-scale sine.
double levelDb(std::span<const int16_t> samples, double hz) {
  double re = 0.0;
  double im = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // A Hann window keeps the fundamental's skirt out of the other bins.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / samples.size());
    const double angle = 2 * std::numbers::pi * hz * i / kSampleRate;
    re += w * samples[i] * std::cos(angle);
    im += w * samples[i] * std::sin(angle);
  }
  const double amplitude = 4.0 * std::hypot(re, im) / samples.size() / 32767.0;
  return 20.0 * std::log10(amplitude + 1e-12);
}

TEST(SquareWaveTest, HarmonicsAboveNyquistDoNotFoldBack) {
  struct Case {
    const char* music;  // about 0.9 s of tone
    int hz;
    double worstDb;  // below the fundamental
  };
  const Case cases[] = {{"O6T60L4A", 7040, 80}, {"O4T60L4A", 1760, 80}, {"O2T60L4A", 440, 40}};
  for (const Case& c : cases) {
    const std::vector<int16_t> samples = render({c.music});
    const auto steady = std::span<const int16_t>(samples).subspan(4800, 38400);
    const double fundamental = levelDb(steady, c.hz);
    for (int harmonic = 1; harmonic * c.hz < 4 * kSampleRate; harmonic += 2) {
      double hz = std::fmod(static_cast<double>(harmonic) * c.hz, kSampleRate);
      if (harmonic * c.hz < kSampleRate / 2) continue;  // a true harmonic
      if (hz > kSampleRate / 2) hz = kSampleRate - hz;
      if (std::fmod(hz, c.hz) == 0) continue;  // folds onto a harmonic
      EXPECT_LT(levelDb(steady, hz), fundamental - c.worstDb)
          << c.hz << " Hz, harmonic " << harmonic << " folds to " << hz;
    }
  }
}

TEST(SquareWaveTest, TonesFadeInAndOut) {
  const std::vector<int16_t> samples = render({"A", "P8"});
  const std::vector<SampleRun> runs = sampleRuns(samples);
  ASSERT_GE(runs.size(), 1u);
  const size_t last = runs[0].frames - 1;
  int peak = 0;
  for (size_t i = 0; i < runs[0].frames; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  EXPECT_LT(std::abs(int{samples[0]}), peak / 50);
  EXPECT_LT(std::abs(int{samples[last]}), peak / 50);
  EXPECT_GT(std::abs(int{samples[kEdgeFrames + 3]}), peak / 2);
}

}  // namespace
}  // namespace varnolt

namespace varnolt {
namespace {

// The steady part copied from one period, in the chunks of a render that
// start anywhere in a period or an edge, against each tone worked out frame
// by frame in one go (a table that holds nothing).
TEST(SquareWaveTest, TonesFromTheTableMatchThemWorkedOutFrameByFrame) {
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    size_t tableFrames;  // the period the table holds after
  };
  const Case cases[] = {
      {"the playback note, two seconds", {{0, 2 * kSampleRate + 77, 1760}}, 300},
      {"a period shorter than an edge", {{0, 5000, 6000}}, 8},
      {"PolyBLEP at the longest period held", {{0, 3 * 2400 + 13, 220}}, 2400},
      {"a period too long for the table", {{0, 13000, 1976}}, 0},
      {"tones too short for a steady part", {{0, 60, 1760}, {60, 97, 1760}}, 300},
      {"pitches in turn, later on the timeline",
       {{5000, 7440, 1760}, {12440, 3000, 0}, {15440, 7440, 440}, {22880, 960, 7040}}, 75},
  };
  for (const Case& c : cases) {
    Timeline timeline;
    timeline.segments.assign(c.segments.begin(), c.segments.end());
    timeline.end = c.segments.back().end();
    std::vector<int16_t> expected(timeline.end);
    ToneTable none;
    none.maxFrames = 0;
    renderTimeline(timeline, 0, expected, none);
    for (size_t chunk : {size_t{1}, size_t{240}, size_t{701}}) {
      ToneTable table;
      std::vector<int16_t> samples(timeline.end);
      for (size_t at = 0; at < samples.size(); at += chunk) {
        const size_t n = std::min(chunk, samples.size() - at);
        renderTimeline(timeline, at, std::span(samples).subspan(at, n), table);
      }
      EXPECT_EQ(table.period.size(), c.tableFrames) << c.what;
      size_t worst = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i] - expected[i]) > std::abs(samples[worst] - expected[worst])) {
          worst = i;
        }
      }
      EXPECT_LE(std::abs(samples[worst] - expected[worst]), 1)
          << c.what << ", chunks of " << chunk << ": frame " << worst << " is " << samples[worst]
          << ", not " << expected[worst];
    }
  }
}

}  // namespace
}  // namespace varnolt
