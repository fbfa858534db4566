/*
 * Keeps the newest samples in a ring and hands back a stretch of them by time. total_ counts every
 * sample since the start, so it gives both the ring slot, by remainder, and the clock.
 */
#include "listen_mode/recent_audio.h"

#include <algorithm>
#include <cmath>

namespace varnolt {

RecentAudio::RecentAudio(double sampleRate, double seconds)
    : rate_(sampleRate), ring_(static_cast<std::size_t>(std::max(1.0, sampleRate * seconds))) {}

void RecentAudio::keep(std::span<const float> samples) {
  // Only the newest ring's worth of a long block is kept.
  if (samples.size() > ring_.size()) {
    // Skipped samples still count, or later times would be off: a ring of 10 given 25 samples
    // moves total_ by 15, then stores 10.
    total_ += samples.size() - ring_.size();
    samples = samples.last(ring_.size());
  }
  for (float sample : samples) ring_[total_++ % ring_.size()] = sample;
}

double RecentAudio::endSeconds() const { return static_cast<double>(total_) / rate_; }

std::vector<float> RecentAudio::between(double from, double to, double* start) const {
  // Samples before this index have been overwritten.
  const std::size_t oldest = total_ > ring_.size() ? total_ - ring_.size() : 0;
  const auto first = std::clamp(static_cast<std::size_t>(std::max(0.0, std::floor(from * rate_))),
                                oldest, total_);
  const auto last = std::clamp(static_cast<std::size_t>(std::max(0.0, std::ceil(to * rate_))),
                               first, total_);
  std::vector<float> out;
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) out.push_back(ring_[i % ring_.size()]);
  *start = static_cast<double>(first) / rate_;
  return out;
}

}  // namespace varnolt
