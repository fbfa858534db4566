// The working-rate samples of the last stretch, for the tracks' pieces to be
// read from. Held as 16-bit numbers with a scale per short block: half the
// memory of floats (a band recording keeps one of these per channel), and
// still some 90 dB below the loudest sample of each 32 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnolt::listen {

class RecentSamples {
 public:
  explicit RecentSamples(std::size_t capacity);  // samples held, rounded up to whole blocks
  void append(std::span<const float> samples);
  // Samples [from, to), counted from the first ever appended, as far as they are still held.
  std::vector<float> between(long long from, long long to) const;
  // The first sample at or after `from` that is still held.
  long long firstHeld(long long from) const;
  // Samples [from, to), as far as they are held, multiplied by `by` (at most 1).
  void scale(long long from, long long to, float by);

  static constexpr std::size_t kBlock = 256;

 private:
  long long size() const { return static_cast<long long>(values_.size()); }
  void seal();  // the block being filled, scaled and stored

  std::vector<std::int16_t> values_;
  std::vector<float> scales_;   // per block: what a value of 1 stands for
  std::vector<float> filling_;  // the samples of the block not yet complete
  long long end_ = 0;           // samples appended so far, the block being filled among them
};

}  // namespace varnolt::listen
