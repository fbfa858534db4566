/*
 * Converts a mono float stream block by block to the working rate, with one soxr handle carrying
 * the filter's state between calls. Input already at that rate gets no handle, which makes process
 * copy and flush do nothing. Blocks must come in order, and flush after the last.
 */
#include "listen/resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>

namespace varnolt::listen {

struct Resampler::Soxr {
  soxr_t handle = nullptr;
  ~Soxr() { soxr_delete(handle); }
};

Resampler::Resampler(double inputRate) : ratio_(kWorkingRate / inputRate) {
  if (inputRate == kWorkingRate) return;
  soxr_error_t error = nullptr;
  // Medium quality: its 16-bit stop band is far below any beacon's noise.
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_ = std::make_unique<Soxr>();
  soxr_->handle = soxr_create(inputRate, kWorkingRate, 1, &error, &io, &quality, nullptr);
  if (error != nullptr) throw std::runtime_error(std::string("resampler: ") + error);
}

// Defined here because unique_ptr needs the complete Soxr to delete it.
Resampler::~Resampler() = default;

void Resampler::process(std::span<const float> in, std::vector<float>& out) {
  if (!soxr_) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  const std::size_t before = out.size();
  // Room for this block's share plus 64 for output held back earlier: 1000 samples at 48000 Hz
  // give 167 + 64.
  out.resize(before + static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * ratio_)) +
             64);
  std::size_t done = 0;
  soxr_process(soxr_->handle, in.data(), in.size(), nullptr, out.data() + before,
               out.size() - before, &done);
  out.resize(before + done);
}

void Resampler::flush(std::vector<float>& out) {
  if (!soxr_) return;
  for (;;) {
    const std::size_t before = out.size();
    out.resize(before + 4096);
    std::size_t done = 0;
    // Null input tells soxr the stream has ended.
    soxr_process(soxr_->handle, nullptr, 0, nullptr, out.data() + before, 4096, &done);
    out.resize(before + done);
    if (done == 0) return;
  }
}

}  // namespace varnolt::listen
