/*
 * Runs forward and inverse transforms through one pair of buffers that the plans are tied to. Both
 * methods return views into those buffers, so a result lasts only until the next call on the same
 * object, and one object must not be used by two threads at once.
 */
#include "listen/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace varnolt::listen {
namespace {

std::mutex& plannerLock() {
  static std::mutex lock;
  return lock;
}

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};

}  // namespace

struct RealFft::Plans {
  std::unique_ptr<float, FftwFree> real;
  std::unique_ptr<fftwf_complex, FftwFree> bins;
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  // This body runs before the members are released, so the plans go while their buffers still
  // exist.
  ~Plans() {
    const std::lock_guard<std::mutex> guard(plannerLock());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
  }
};

RealFft::RealFft(std::size_t size) : size_(size), plans_(std::make_unique<Plans>()) {
  const int n = static_cast<int>(size);
  plans_->real.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * size)));
  plans_->bins.reset(
      static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1))));
  const std::lock_guard<std::mutex> guard(plannerLock());
  plans_->forward = fftwf_plan_dft_r2c_1d(n, plans_->real.get(), plans_->bins.get(), FFTW_ESTIMATE);
  plans_->inverse = fftwf_plan_dft_c2r_1d(n, plans_->bins.get(), plans_->real.get(), FFTW_ESTIMATE);
}

RealFft::~RealFft() = default;

std::span<const std::complex<float>> RealFft::forward(std::span<const float> in) {
  // Longer input is cut and shorter input padded with zeros, which also clears what the last call
  // left.
  std::copy_n(in.begin(), std::min(in.size(), size_), plans_->real.get());
  std::fill(plans_->real.get() + std::min(in.size(), size_), plans_->real.get() + size_, 0.0f);
  fftwf_execute(plans_->forward);
  return {reinterpret_cast<const std::complex<float>*>(plans_->bins.get()), size_ / 2 + 1};
}

// The inverse transform may overwrite its input, so bins returned by `forward` do not survive this
// call.
std::span<const float> RealFft::inverse(std::span<const std::complex<float>> bins) {
  std::copy(bins.begin(), bins.end(), reinterpret_cast<std::complex<float>*>(plans_->bins.get()));
  fftwf_execute(plans_->inverse);
  return {plans_->real.get(), size_};
}

}  // namespace varnolt::listen
