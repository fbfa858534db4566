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

struct Nco {
  nco_crcf handle;
  explicit Nco(double radiansPerSample) : handle(nco_crcf_create(LIQUID_NCO)) {
    nco_crcf_set_frequency(handle, static_cast<float>(radiansPerSample));
  }
  ~Nco() { nco_crcf_destroy(handle); }
  Nco(const Nco&) = delete;
  Nco& operator=(const Nco&) = delete;
};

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
  const auto factor = static_cast<unsigned>(std::lround(rate / kEnvelopeRate));
  // An odd length, kFilterFrames envelope frames long: its delay is a whole number of frames.
  const unsigned length = kFilterFrames * factor + 1;
  const Design& design = designFor(length, bandHz, rate);
  std::vector<float> taps = design.taps;

  Baseband out;
  out.noiseBandwidthHz = design.noiseBandwidthHz;
  Nco nco(2 * std::numbers::pi * pitchHz / rate);
  Decimator decimator(factor, taps);
  const std::size_t frames = samples.size() / factor;
  const std::size_t delay = kFilterFrames / 2;
  out.power.reserve(frames);
  std::vector<std::complex<float>> block(factor);
  for (std::size_t f = 0; f < frames + delay; ++f) {
    for (unsigned i = 0; i < factor; ++i) {
      const std::size_t n = f * factor + i;
      const float x = n < samples.size() ? samples[n] : 0.0f;
      nco_crcf_mix_down(nco.handle, std::complex<float>(x, 0.0f), &block[i]);
      nco_crcf_step(nco.handle);
    }
    std::complex<float> y;
    firdecim_crcf_execute(decimator.handle, block.data(), &y);
    if (f >= delay) out.power.push_back(std::norm(y));
  }
  return out;
}

}  // namespace varnolt::listen
