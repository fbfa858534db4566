#include "listen/select_near.h"

#include <algorithm>
#include <array>
#include <span>

namespace varnolt::listen {
namespace {

// The n-th (from 0) nearest value to the bound on one side of it (at or
// over it, or under it), in one pass that keeps the nearest few in order.
template <bool kOver, std::size_t kMost>
float nearestBeyond(std::span<const float> values, float bound, std::size_t n) {
  std::array<float, kMost> kept{};
  std::size_t held = 0;
  const auto nearer = [](float a, float b) { return kOver ? a < b : a > b; };
  for (float x : values) {
    if (kOver ? x < bound : x >= bound) continue;
    if (held > n && !nearer(x, kept[n])) continue;
    std::size_t i = held > n ? n : held++;
    for (; i > 0 && nearer(x, kept[i - 1]); --i) kept[i] = kept[i - 1];
    kept[i] = x;
  }
  return kept[n];
}

}  // namespace

float selectNear(std::vector<float>& values, std::size_t k, float guess) {
  constexpr std::size_t kNearest = 16;
  std::size_t below = 0;
  for (float x : values) below += x < guess ? 1 : 0;
  if (below <= k && k - below < kNearest)
    return nearestBeyond<true, kNearest>(values, guess, k - below);
  if (below > k && below - 1 - k < kNearest)
    return nearestBeyond<false, kNearest>(values, guess, below - 1 - k);
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace varnolt::listen
