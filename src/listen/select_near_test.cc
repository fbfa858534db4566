#include "listen/select_near.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace varnolt::listen {
namespace {

float nthSmallest(std::vector<float> values, std::size_t k) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// Against std::nth_element: guesses at the answer, a few values off it on
// either side, and far off (where it falls back); values all different, and
// many alike (a silent band's zeros).
TEST(SelectNear, GivesTheKthSmallestWhateverTheGuess) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::size_t size = 1 + random() % 100;
    const bool alike = trial % 3 == 0;
    std::vector<float> values(size);
    for (float& v : values)
      v = alike ? static_cast<float>(random() % 4)
                : std::exponential_distribution<float>(1)(random);
    const std::size_t k = random() % size;
    std::vector<float> sorted = values;
    std::ranges::sort(sorted);
    const auto offBy = static_cast<std::ptrdiff_t>(random() % 41) - 20;  // ranks
    const auto near = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(k) + offBy, 0,
                                                 static_cast<std::ptrdiff_t>(size) - 1);
    for (const float guess : {sorted[static_cast<std::size_t>(near)], sorted[k] * 1.01f, 0.0f,
                              -1.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
      std::vector<float> copy = values;
      ASSERT_EQ(selectNear(copy, k, guess), nthSmallest(values, k))
          << "size " << size << " k " << k << " guess " << guess;
    }
  }
}

}  // namespace
}  // namespace varnolt::listen
