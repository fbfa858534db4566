#include "listen/spectrum.h"

#include <cmath>
#include <numbers>

#include "listen/resampler.h"

namespace varnolt::listen {
namespace {

constexpr float kLeastPower = 1e-10f;  // 16-bit rounding noise: (2^-15)^2 / 12 a sample

}  // namespace

Spectrum::Spectrum()
    : fft_(kSize), window_(kWindow), ring_(kWindow), windowed_(kWindow), power_(kBins) {
  // Hann, scaled so that a bin's power of white noise of unit variance is 1.
  double sumSquares = 0;
  for (std::size_t i = 0; i < kWindow; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(i) + 0.5) / kWindow));
    sumSquares += window_[i] * window_[i];
  }
  for (float& w : window_) w = static_cast<float>(w / std::sqrt(sumSquares));
}

double Spectrum::binHz() { return kWorkingRate / static_cast<double>(kSize); }

double Spectrum::noiseBandwidthHz() { return 1.5 * kWorkingRate / static_cast<double>(kWindow); }

void Spectrum::transform() {
  for (std::size_t i = 0; i < kWindow; ++i) windowed_[i] = ring_[i] * window_[i];
  const std::span<const std::complex<float>> bins = fft_.forward(windowed_);
  // Digital silence is no measure of anything: every bin holds at least the
  // noise of 16-bit samples.
  for (std::size_t b = 0; b < kBins; ++b) power_[b] = std::norm(bins[b]) + kLeastPower;
}

}  // namespace varnolt::listen
