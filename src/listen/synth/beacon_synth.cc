/*
 * Turns beacon descriptions into audio: each ident becomes spans of tone and silence, the spans
 * laid end to end become an envelope, and the envelope keys a sine added to the mix, with noise
 * put on last. One generator, seeded from the recording, feeds jitter, phases and noise in turn,
 * so a change in one beacon's draws shifts all that come after.
 */
#include "listen/synth/beacon_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "morse/keying.h"

namespace varnolt::listen::synth {
namespace {

struct Span {
  bool tone;
  double seconds;
};

// One repetition as tone and silence spans, positive, starting with the ident.
std::vector<Span> cycleSpans(const MorseTable& table, const Beacon& beacon, std::mt19937* random) {
  const double unit = 1.2 / beacon.wpm;
  std::normal_distribution<double> spread(0.0, beacon.jitter);
  const auto vary = [&](double seconds) {
    if (random == nullptr || beacon.jitter <= 0) return seconds;
    // The clamp keeps a rare large draw from making a span negative or wildly long.
    return seconds * std::clamp(1.0 + spread(*random), 0.5, 1.5);
  };
  std::vector<Span> spans;
  const std::string line = keyingLine(table, beacon.ident).line;
  for (std::size_t i = 0; i < line.size();) {
    // Each stretch of equal characters is one span: at 10 WPM, with scales of 1 and no jitter,
    // "___ _" gives 0.36 s of tone, 0.12 s of silence and 0.12 s of tone.
    std::size_t j = i;
    while (j < line.size() && line[j] == line[i]) ++j;
    const bool tone = line[i] == '_';
    const double units = static_cast<double>(j - i);
    const double scale =
        tone ? (units < 2 ? beacon.dotScale : beacon.dashScale) : beacon.spaceScale;
    spans.push_back({tone, vary(units * unit * scale)});
    i = j;
  }
  if (beacon.daid) {
    // A 1.5 s dash in a 4 s gap leaves 1.25 s on either side; a dash longer than the gap leaves
    // none and lengthens the cycle.
    const double around = std::max(0.0, (beacon.gapSeconds - beacon.daidSeconds) / 2);
    spans.push_back({false, vary(around)});
    spans.push_back({true, vary(beacon.daidSeconds)});
    spans.push_back({false, vary(around)});
  } else {
    spans.push_back({false, vary(beacon.gapSeconds)});
  }
  return spans;
}

double total(const std::vector<Span>& spans) {
  double sum = 0;
  for (const Span& span : spans) sum += span.seconds;
  return sum;
}

// The keying envelope (0 silence .. 1 tone) of one beacon, sample by sample,
// with 5 ms raised-cosine edges as a beacon's keyer shapes them.
std::vector<float> keyingEnvelope(const MorseTable& table, const Beacon& beacon, double rate,
                                  std::size_t samples, std::mt19937& random) {
  std::vector<float> envelope(samples, 0.0f);
  const double cycle = cycleSeconds(table, beacon);
  // Starting before zero lets the recording open partway through a cycle; tones that end before it
  // are skipped below.
  double t = -beacon.startFraction * cycle;
  std::vector<std::pair<double, double>> tones;  // start, end
  while (t < static_cast<double>(samples) / rate) {
    for (const Span& span : cycleSpans(table, beacon, &random)) {
      if (span.tone) tones.emplace_back(t, t + span.seconds);
      t += span.seconds;
    }
  }
  const double edge = 0.005;
  for (const auto& [start, end] : tones) {
    const auto first = static_cast<std::ptrdiff_t>(std::floor((start - edge) * rate));
    const auto last = static_cast<std::ptrdiff_t>(std::ceil((end + edge) * rate));
    for (std::ptrdiff_t n = std::max<std::ptrdiff_t>(first, 0);
         n < std::min<std::ptrdiff_t>(last, static_cast<std::ptrdiff_t>(samples)); ++n) {
      const double time = static_cast<double>(n) / rate;
      // The half centres each edge on the span's boundary, where the envelope is 0.5, so a tone
      // keeps its nominal length when measured at half height.
      const double rise = std::clamp((time - start) / edge + 0.5, 0.0, 1.0);
      const double fall = std::clamp((end - time) / edge + 0.5, 0.0, 1.0);
      const double shape = std::min(rise, fall);
      const double value = 0.5 - 0.5 * std::cos(std::numbers::pi * shape);
      // The larger value, not the sum, so that edges that meet never exceed 1.
      envelope[static_cast<std::size_t>(n)] =
          std::max(envelope[static_cast<std::size_t>(n)], static_cast<float>(value));
    }
  }
  return envelope;
}

}  // namespace

double cycleSeconds(const MorseTable& table, const Beacon& beacon) {
  // Without a generator no jitter is drawn, so asking for the length leaves the random sequence as
  // it was.
  return total(cycleSpans(table, beacon, nullptr));
}

std::vector<float> render(const MorseTable& table, const Recording& recording) {
  const double rate = recording.sampleRate;
  const auto samples = static_cast<std::size_t>(recording.seconds * rate);
  std::vector<float> out(samples, 0.0f);
  std::mt19937 random(recording.seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const Beacon& beacon : recording.beacons) {
    const std::vector<float> keying = keyingEnvelope(table, beacon, rate, samples, random);
    const double low = std::pow(10.0, -beacon.negativeDepthDb / 20);
    const double qsbPhase = 2 * std::numbers::pi * uniform(random);
    double phase = 2 * std::numbers::pi * uniform(random);
    for (std::size_t n = 0; n < samples; ++n) {
      const double time = static_cast<double>(n) / rate;
      // Negative keying turns the envelope over: the gap sounds at full level and the ident's
      // marks drop to `low`, 0.01 at 40 dB.
      const double key = beacon.negative ? 1.0 - (1.0 - low) * keying[n] : keying[n];
      const double fadeDb =
          beacon.qsbDb / 2 *
          std::sin(2 * std::numbers::pi * time / beacon.qsbPeriodSeconds + qsbPhase);
      const double pitch = beacon.pitchHz + beacon.driftHz * time / recording.seconds;
      // Phase is summed sample by sample so that a drifting pitch bends smoothly; pitch times time
      // would drift twice as far.
      phase += 2 * std::numbers::pi * pitch / rate;
      out[n] +=
          static_cast<float>(beacon.level * std::pow(10.0, fadeDb / 20) * key * std::sin(phase));
    }
  }
  if (recording.snrDb < 90 && !recording.beacons.empty()) {
    const double level = recording.beacons.front().level;
    const double signalPower = level * level / 2;
    const double noiseIn2500 = signalPower / std::pow(10.0, recording.snrDb / 10);
    // White noise fills the band up to rate / 2, so its power in 2500 Hz is scaled up to that:
    // level 0.3 at 10 dB and 8000 Hz gives 0.0045 * 1.6, a sigma of about 0.085.
    const double sigma = std::sqrt(noiseIn2500 * (rate / 2) / 2500);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& x : out) x += static_cast<float>(noise(random));
  }
  return out;
}

}  // namespace varnolt::listen::synth
