// Any input rate to the listener's working rate, block by block (libsoxr).
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace varnolt::listen {

// Every tone the listener looks for (200-3000 Hz) lies well inside this rate's band.
constexpr double kWorkingRate = 8000;

class Resampler {
 public:
  explicit Resampler(double inputRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the samples at the working rate that `in` completes.
  void process(std::span<const float> in, std::vector<float>& out);
  // Appends what the filter still holds, after the last block.
  void flush(std::vector<float>& out);

 private:
  struct Soxr;
  std::unique_ptr<Soxr> soxr_;  // none when the input is already at the working rate
  double ratio_;
};

}  // namespace varnolt::listen
