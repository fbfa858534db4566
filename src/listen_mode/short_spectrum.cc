/*
 * Turns a stretch of samples into the power of each frequency bin. The window, the FFTW plan and
 * its buffers are made once and used again by each call, so calls on one object must not overlap.
 */
#include "listen_mode/short_spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnolt {

struct ShortSpectrum::Plan {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  explicit Plan(std::size_t size) {
    in = fftwf_alloc_real(size);
    out = fftwf_alloc_complex(size / 2 + 1);
    // The plan is tied to these two buffers, so each transform must go through them.
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
  }
  ~Plan() {
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
  }
  // A copy would free the same buffers twice.
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

ShortSpectrum::ShortSpectrum(std::size_t windowSamples, std::size_t size)
    : size_(size),
      window_(std::min(windowSamples, size)),
      plan_(std::make_unique<Plan>(size)),
      power_(size / 2 + 1) {
  const double n = static_cast<double>(window_.size());
  // The half sample makes the window symmetric: for 4 samples about 0.15, 0.85, 0.85, 0.15.
  for (std::size_t i = 0; i < window_.size(); ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi *
                                                         (static_cast<double>(i) + 0.5) / n));
}

// Defined here, where Plan is complete, as unique_ptr needs to delete it.
ShortSpectrum::~ShortSpectrum() = default;

std::span<const float> ShortSpectrum::power(std::span<const float> samples) {
  const std::size_t count = std::min(samples.size(), window_.size());
  for (std::size_t i = 0; i < count; ++i) plan_->in[i] = samples[i] * window_[i];
  // Also clears what a longer call before left behind.
  std::fill(plan_->in + count, plan_->in + size_, 0.0F);
  fftwf_execute(plan_->plan);
  for (std::size_t k = 0; k < power_.size(); ++k)
    power_[k] = plan_->out[k][0] * plan_->out[k][0] + plan_->out[k][1] * plan_->out[k][1];
  return power_;
}

}  // namespace varnolt
