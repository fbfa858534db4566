// The channels: a short-time spectrum streamed through the recording at the
// working rate, one power spectrum per envelope frame (5 ms), each bin a
// narrow band that the tone tracks read their keying from.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "listen/fft.h"

namespace varnolt::listen {

class Spectrum {
 public:
  Spectrum();
  static constexpr std::size_t kWindow = 400;  // 50 ms at 8 kHz: a dot of 12 WPM is 100 ms
  static constexpr std::size_t kSize = 512;
  static constexpr std::size_t kHop = 40;  // 5 ms: the envelope rate
  static constexpr std::size_t kBins = kSize / 2 + 1;
  static double binHz();
  // The bandwidth a bin lets noise in through (of the window).
  static double noiseBandwidthHz();

  // Takes samples at the working rate; calls `frame(power)` for each frame they complete.
  template <typename OnFrame>
  void feed(std::span<const float> samples, OnFrame&& frame) {
    for (float x : samples) {
      ring_[filled_++] = x;
      if (filled_ == kWindow) {
        transform();
        frame(std::span<const float>(power_));
        std::copy(ring_.begin() + kHop, ring_.end(), ring_.begin());
        filled_ -= kHop;
      }
    }
  }

 private:
  void transform();
  RealFft fft_;
  std::vector<float> window_, ring_, windowed_, power_;
  std::size_t filled_ = 0;
};

}  // namespace varnolt::listen
