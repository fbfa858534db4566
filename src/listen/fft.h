// FFTW's real-to-complex transform behind an owner: plans are made once per
// size, under a lock, since FFTW's planner is not thread-safe.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace varnolt::listen {

class RealFft {
 public:
  explicit RealFft(std::size_t size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  std::size_t size() const { return size_; }
  // The size/2+1 bins of `in` (size samples).
  std::span<const std::complex<float>> forward(std::span<const float> in);
  // Back from size/2+1 bins to size samples, unscaled.
  std::span<const float> inverse(std::span<const std::complex<float>> bins);

 private:
  struct Plans;
  std::size_t size_;
  std::unique_ptr<Plans> plans_;
};

}  // namespace varnolt::listen
