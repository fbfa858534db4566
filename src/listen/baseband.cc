#include "listen/baseband.h"

#include <complex>
// liquid-dsp takes std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include <cmath>
#include <numbers>

namespace varnolt::listen {
namespace {

// Steep enough to keep out a second beacon 100 Hz away.
constexpr double kStopDb = 70;
constexpr unsigned kFilterFrames = 32;  // a transition of about 27 Hz
constexpr double kMiddleRate = 1000;
// The first filter's delay, in samples at kMiddleRate, and its cutoff: flat
// to well past any band asked for, stopped before kMiddleRate less that.
constexpr unsigned kFirstDelay = 3;
constexpr double kFirstCutoffHz = kMiddleRate / 2;

struct Decimator {
  firdecim_crcf handle;
  Decimator(unsigned factor, std::vector<float>& taps)
      : handle(firdecim_crcf_create(factor, taps.data(), static_cast<unsigned>(taps.size()))) {}
  ~Decimator() { firdecim_crcf_destroy(handle); }
  Decimator(const Decimator&) = delete;
  Decimator& operator=(const Decimator&) = delete;
};

// A low-pass filter's taps, normalised to unit gain, and its noise bandwidth.
struct Design {
  unsigned length = 0;
  float cutoff = 0;
  std::vector<float> taps;
  double noiseBandwidthHz = 0;
};

// The Kaiser design costs a Bessel function a tap (a second for a night's
// pieces); a listener asks for the same few again and again, so each thread
// keeps the last few it made.
const Design& designFor(unsigned length, double bandHz, double rate) {
  constexpr std::size_t kKept = 8;
  thread_local std::vector<Design> kept;
  thread_local std::size_t next = 0;
  const auto cutoff = static_cast<float>(bandHz / rate);
  for (const Design& design : kept)
    if (design.length == length && design.cutoff == cutoff) return design;
  Design design{length, cutoff, std::vector<float>(length), 0};
  liquid_firdes_kaiser(length, cutoff, kStopDb, 0.0f, design.taps.data());
  double sum = 0, sumSquares = 0;
  for (float tap : design.taps) {
    sum += tap;
    sumSquares += static_cast<double>(tap) * tap;
  }
  for (float& tap : design.taps) tap = static_cast<float>(tap / sum);
  design.noiseBandwidthHz = rate * sumSquares / (sum * sum);
  if (kept.size() < kKept) {
    kept.push_back(std::move(design));
    return kept.back();
  }
  Design& replaced = kept[next];
  next = (next + 1) % kKept;
  replaced = std::move(design);
  return replaced;
}

}  // namespace

Baseband baseband(std::span<const float> samples, double rate, double pitchHz, double bandHz) {
  // In two steps: a short filter first takes the rate down to kMiddleRate,
  // where the long one that sets the band costs a fortieth of what it does
  // at the full rate. The first passes the band flat and stops all that
  // would fold into it.
  const auto factor = static_cast<unsigned>(std::lround(rate / kEnvelopeRate));
  const unsigned second = static_cast<unsigned>(std::lround(kMiddleRate / kEnvelopeRate));
  const unsigned first = std::max(1U, factor / second);
  const double middleRate = rate / first;
  // Odd lengths whose delays add up to kFilterFrames / 2 envelope frames:
  // the output stays aligned with the input.
  const unsigned firstLength = kFirstDelay * 2 * first + 1;
  const unsigned secondLength = (kFilterFrames / 2 * second - kFirstDelay) * 2 + 1;
  std::vector<float> firstTaps = designFor(firstLength, kFirstCutoffHz, rate).taps;
  const Design& design = designFor(secondLength, bandHz, middleRate);
  std::vector<float> secondTaps = design.taps;

  Baseband out;
  out.noiseBandwidthHz = design.noiseBandwidthHz;
  Decimator toMiddle(first, firstTaps), toEnvelope(second, secondTaps);
  // The tone brought to 0 Hz by a turning phasor, set right now and then
  // so that rounding does not let it grow or shrink.
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * pitchHz / rate);
  std::complex<double> phasor = 1;
  const std::size_t frames = samples.size() / factor;
  const std::size_t delay = kFilterFrames / 2;
  out.power.reserve(frames);
  std::vector<std::complex<float>> block(first), middle(second);
  std::size_t n = 0;
  for (std::size_t f = 0; f < frames + delay; ++f) {
    for (unsigned m = 0; m < second; ++m) {
      for (unsigned i = 0; i < first; ++i, ++n) {
        const double x = n < samples.size() ? samples[n] : 0.0;
        block[i] = std::complex<float>(phasor * x);
        phasor *= turn;
      }
      firdecim_crcf_execute(toMiddle.handle, block.data(), &middle[m]);
    }
    phasor /= std::abs(phasor);
    std::complex<float> y;
    firdecim_crcf_execute(toEnvelope.handle, middle.data(), &y);
    if (f >= delay) out.power.push_back(std::norm(y));
  }
  return out;
}

}  // namespace varnolt::listen
