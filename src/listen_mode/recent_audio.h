// The last stretch of live audio, so that a picture of a signal read just now
// can be drawn from what was heard: a bounded ring of samples.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace varnolt {

class RecentAudio {
 public:
  RecentAudio(double sampleRate, double seconds);
  void keep(std::span<const float> samples);
  double sampleRate() const { return rate_; }
  double endSeconds() const;  // where the audio kept ends, since the first sample
  // What is kept of [from, to) seconds, and where it starts (from, or later
  // when the start is no longer kept).
  std::vector<float> between(double from, double to, double* start) const;

 private:
  double rate_;
  std::vector<float> ring_;
  std::size_t total_ = 0;  // samples kept so far, the oldest overwritten
};

}  // namespace varnolt
