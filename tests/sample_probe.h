// Test helpers that measure rendered or recorded sound: runs of tone and
// silence, and the pitch of a tone from its zero crossings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace varnolt {

struct SampleRun {
  bool tone = false;
  size_t start = 0;
  size_t frames = 0;
};

// Maximal runs of samples louder than `threshold` (tone) and of the rest.
inline std::vector<SampleRun> sampleRuns(std::span<const int16_t> samples, int threshold = 0) {
  std::vector<SampleRun> runs;
  for (size_t i = 0; i < samples.size(); ++i) {
    const bool tone = std::abs(samples[i]) > threshold;
    if (runs.empty() || runs.back().tone != tone) runs.push_back({tone, i, 0});
    ++runs.back().frames;
  }
  return runs;
}

// Hertz from the first to the last falling zero crossing, located between samples.
inline double zeroCrossingHz(std::span<const int16_t> samples, int sampleRate = 48000) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a >= 0 && b < 0) {
      const double at = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * sampleRate / (last - first);
}

}  // namespace varnolt
