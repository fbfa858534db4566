// Power spectra of short stretches of audio (FFTW), for the pictures of what
// is heard: the waterfall of the screen and the strip of a signal's picture.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace varnolt {

class ShortSpectrum {
 public:
  // `windowSamples` of audio (Hann-windowed), zero-padded to `size` (a power of two).
  ShortSpectrum(std::size_t windowSamples, std::size_t size);
  ~ShortSpectrum();
  ShortSpectrum(const ShortSpectrum&) = delete;
  ShortSpectrum& operator=(const ShortSpectrum&) = delete;

  std::size_t windowSamples() const { return window_.size(); }
  std::size_t size() const { return size_; }
  // The power of each bin 0..size/2 of `samples` (windowSamples of them; fewer are
  // padded with silence). Valid until the next call.
  std::span<const float> power(std::span<const float> samples);

 private:
  struct Plan;
  std::size_t size_;
  std::vector<float> window_;
  std::unique_ptr<Plan> plan_;
  std::vector<float> power_;
};

}  // namespace varnolt
