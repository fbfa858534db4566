/*
 * Keeps the latest samples in a ring of 16-bit blocks, each with its own scale. Appended samples
 * gather as floats until a block is full, then seal() packs it over the oldest. Reads and scaling
 * clip their range to what is held, then take each position from the ring or from the filling
 * block.
 */
#include "listen/recent_samples.h"

#include <algorithm>
#include <cmath>

namespace varnolt::listen {
namespace {

constexpr float kLargest = 32767;

}  // namespace

// 1000 rounds up to four blocks, 1024 values; scales_ is sized from values_, so values_ must be
// declared first.
RecentSamples::RecentSamples(std::size_t capacity)
    : values_((capacity + kBlock - 1) / kBlock * kBlock), scales_(values_.size() / kBlock, 0) {
  filling_.reserve(kBlock);
}

void RecentSamples::seal() {
  float loudest = 0;
  for (float x : filling_) loudest = std::max(loudest, std::abs(x));
  // end_ already counts this block, so start is a multiple of kBlock and the block never wraps.
  const long long start = end_ - static_cast<long long>(filling_.size());
  const auto at = static_cast<std::size_t>(start % size());
  // An all-zero block gets scale 0, which also guards the division below.
  const float scale = loudest > 0 ? loudest / kLargest : 0;
  scales_[at / kBlock] = scale;
  for (std::size_t i = 0; i < filling_.size(); ++i)
    values_[at + i] = scale > 0 ? static_cast<std::int16_t>(std::lround(filling_[i] / scale)) : 0;
  filling_.clear();
}

void RecentSamples::append(std::span<const float> samples) {
  for (float x : samples) {
    filling_.push_back(x);
    ++end_;
    if (filling_.size() == kBlock) seal();
  }
}

long long RecentSamples::firstHeld(long long from) const {
  // The oldest block is the one the next samples will overwrite.
  const long long sealed = end_ - static_cast<long long>(filling_.size());
  // After 1500 samples with 1024 held: 1280 sealed, so the oldest is 256.
  return std::max({from, sealed - size(), 0LL});
}

std::vector<float> RecentSamples::between(long long from, long long to) const {
  from = firstHeld(from);
  to = std::min(to, end_);
  const long long sealed = end_ - static_cast<long long>(filling_.size());
  std::vector<float> out;
  // A range wholly overwritten leaves from above to.
  out.reserve(static_cast<std::size_t>(std::max(0LL, to - from)));
  for (long long i = from; i < to; ++i) {
    if (i >= sealed) {
      out.push_back(filling_[static_cast<std::size_t>(i - sealed)]);
      continue;
    }
    const auto at = static_cast<std::size_t>(i % size());
    out.push_back(static_cast<float>(values_[at]) * scales_[at / kBlock]);
  }
  return out;
}

void RecentSamples::scale(long long from, long long to, float by) {
  from = firstHeld(from);
  to = std::min(to, end_);
  const long long sealed = end_ - static_cast<long long>(filling_.size());
  for (long long i = from; i < to; ++i) {
    if (i >= sealed) {
      filling_[static_cast<std::size_t>(i - sealed)] *= by;
      continue;
    }
    const auto at = static_cast<std::size_t>(i % size());
    // The block's scale stays, since its other samples share it.
    values_[at] = static_cast<std::int16_t>(std::lround(values_[at] * by));
  }
}

}  // namespace varnolt::listen
