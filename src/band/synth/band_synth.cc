/*
 * Synthesizes complex recordings of several beacons in white noise, repeatable from the seed. The
 * constructor renders each beacon's keying once as a low-rate envelope and fixes its amplitude and
 * start phases; render() then fills block after block with noise and adds the beacons on top.
 * Phases and times come from the absolute sample index kept in the state, so the caller's choice
 * of block sizes doesn't alter the signal.
 */
#include "band/synth/band_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace varnolt::band::synth {
namespace {

// The keying envelopes are made at this rate and interpolated.
constexpr double kEnvelopeRate = 2000;

// 0..1, one beacon's keying as its keyer sends it (negatives inverted): the
// listener's synthesis at 0 Hz gives level * key * sin(its start phase).
std::vector<float> envelopeOf(const MorseTable& table, listen::synth::Beacon keying, double seconds,
                              std::uint32_t seed) {
  keying.pitchHz = 0;
  keying.driftHz = 0;
  keying.qsbDb = 0;
  keying.level = 1;
  listen::synth::Recording recording{kEnvelopeRate, seconds + 1, 100, seed, {keying}};
  std::vector<float> envelope = listen::synth::render(table, recording);
  float peak = 0;
  // Keeps the sign of the largest swing: the start phase may turn the envelope negative, and
  // dividing by a negative peak turns it upright again. With a peak of -0.5, a sample of -0.25
  // becomes 0.5.
  for (float x : envelope)
    if (std::abs(x) > std::abs(peak)) peak = x;
  for (float& x : envelope) x = peak != 0 ? std::clamp(x / peak, 0.0F, 1.0F) : 0.0F;
  return envelope;
}

}  // namespace

struct BandSynth::State {
  double rate;
  std::size_t total, done = 0;
  std::vector<BandBeacon> beacons;
  std::vector<std::vector<float>> envelopes;
  std::vector<double> amplitude, carrierPhase, tonePhase, qsbPhase;
  std::mt19937 random;
  std::normal_distribution<float> noise;
};

BandSynth::BandSynth(const MorseTable& table, double rate, double seconds,
                     std::vector<BandBeacon> beacons, std::uint32_t seed, double noiseRms)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.rate = rate;
  s.total = static_cast<std::size_t>(seconds * rate);
  s.random.seed(seed);
  // Per component: the complex noise's power is twice this squared.
  const double sigma = noiseRms / std::numbers::sqrt2;
  s.noise = std::normal_distribution<float>(0.0F, static_cast<float>(sigma));
  std::uniform_real_distribution<double> uniform(0.0, 2 * std::numbers::pi);
  // White noise spreads its power evenly over `rate`, so 2500 / rate of it falls in 2.5 kHz. With
  // noiseRms 0.003 and a rate of 250000 that is 9e-8; a cnrDb of 20 multiplies it by 100, and the
  // root gives an amplitude of 0.003.
  const double noiseIn2500 = noiseRms * noiseRms * 2500 / rate;
  for (std::size_t i = 0; i < beacons.size(); ++i) {
    // Each beacon's keying gets a seed of its own, apart from the noise's.
    s.envelopes.push_back(
        envelopeOf(table, beacons[i].keying, seconds, seed + 1 + static_cast<std::uint32_t>(i)));
    s.amplitude.push_back(std::sqrt(noiseIn2500 * std::pow(10.0, beacons[i].cnrDb / 10)));
    s.carrierPhase.push_back(uniform(s.random));
    s.tonePhase.push_back(uniform(s.random));
    s.qsbPhase.push_back(uniform(s.random));
  }
  s.beacons = std::move(beacons);
}

BandSynth::~BandSynth() = default;

std::size_t BandSynth::samples() const { return state_->total; }

std::size_t BandSynth::render(std::span<std::complex<float>> out) {
  State& s = *state_;
  const std::size_t count = std::min(out.size(), s.total - s.done);
  // Overwrites whatever `out` held, so it must come before the beacons are added.
  for (std::size_t n = 0; n < count; ++n) out[n] = {s.noise(s.random), s.noise(s.random)};
  for (std::size_t b = 0; b < s.beacons.size(); ++b) {
    const BandBeacon& beacon = s.beacons[b];
    const std::vector<float>& envelope = s.envelopes[b];
    const double carrierStep = 2 * std::numbers::pi * beacon.offsetHz / s.rate;
    const double toneStep = 2 * std::numbers::pi * beacon.toneHz / s.rate;
    const double side = beacon.modulation / 2;
    for (std::size_t n = 0; n < count; ++n) {
      const double time = static_cast<double>(s.done + n) / s.rate;
      const double at = time * kEnvelopeRate;
      // Keeps i + 1 inside the envelope at its end. The envelope must hold at least two samples,
      // or size() - 2 would wrap.
      const auto i = std::min(static_cast<std::size_t>(at), envelope.size() - 2);
      const double key =
          envelope[i] + (at - static_cast<double>(i)) * (envelope[i + 1] - envelope[i]);
      // Dividing by 40 makes qsbDb the whole swing from strongest to weakest: 6 dB runs from +3 dB
      // (a factor of 1.41) to -3 dB (0.71).
      const double fade = std::pow(
          10.0,
          beacon.qsbDb / 40 *
              std::sin(2 * std::numbers::pi * time / beacon.qsbPeriodSeconds + s.qsbPhase[b]));
      const double phase = s.carrierPhase[b] + carrierStep * static_cast<double>(s.done + n);
      std::complex<double> value;
      if (!beacon.a2a) {
        value = std::polar(key, phase);
      } else {
        const double tone = s.tonePhase[b] + toneStep * static_cast<double>(s.done + n);
        std::complex<double> mod = 1;
        if (beacon.usb) mod += side * key * std::polar(1.0, tone);
        if (beacon.lsb) mod += side * key * std::polar(1.0, -tone);
        value = mod * std::polar(1.0, phase);
      }
      out[n] += std::complex<float>(value * (s.amplitude[b] * fade));
    }
  }
  // Advanced only after the last beacon, since they all count their time from the same start.
  s.done += count;
  return count;
}

std::vector<std::complex<float>> renderBand(const MorseTable& table, double rate, double seconds,
                                            std::vector<BandBeacon> beacons, std::uint32_t seed) {
  BandSynth synth(table, rate, seconds, std::move(beacons), seed);
  std::vector<std::complex<float>> out(synth.samples());
  synth.render(out);
  return out;
}

}  // namespace varnolt::band::synth
