// Repetitions laid over one another where a keyer's timing wanders and a fade
// takes one of them down to the noise.
#include "listen/cycle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace varnolt::listen {
namespace {

constexpr std::size_t kCycle = 700, kRepetitions = 10;
constexpr std::ptrdiff_t kSlack = 40;

// A dash and three dots, in frames from a repetition's start.
bool keyedAt(std::ptrdiff_t x) {
  return (x >= 200 && x < 296) || (x >= 328 && x < 360) || (x >= 392 && x < 424) ||
         (x >= 456 && x < 488);
}

// Repetition 7 sits at the bottom of a fade: it weighs a thousandth of the
// rest, and its noise happens to match the keying best a slack's width late.
// The later repetitions came 35 frames early: a cycle on from where the
// faded one was laid, they lie beyond the slack.
TEST(FoldCycles, PlacesTheRepetitionsAfterAFadedOneFromTheLastThatWeighed) {
  const std::ptrdiff_t offsets[kRepetitions] = {0, 0, 0, 0, 0, 0, 0, kSlack, -35, -35};
  std::vector<float> normalized(kCycle * kRepetitions, 0.0f), weight(normalized.size(), 1.0f);
  for (std::size_t r = 0; r < kRepetitions; ++r)
    for (std::size_t b = 0; b < kCycle; ++b) {
      const std::size_t t = r * kCycle + b;
      const auto x = static_cast<std::ptrdiff_t>(b) - offsets[r];
      normalized[t] = keyedAt(x) ? 1.0f : 0.0f;
      if (r == 7) weight[t] = 1e-3f;
    }
  const Fold fold = foldCycles(normalized, weight, kCycle, kSlack);
  // starts[0] is the repetition before the first.
  for (std::size_t r = 8; r < kRepetitions; ++r)
    EXPECT_NEAR(fold.starts[r + 1], static_cast<double>(r * kCycle) + offsets[r], 2) << r;
  for (std::size_t b = 0; b < kCycle; ++b)
    EXPECT_NEAR(fold.profile[b], keyedAt(static_cast<std::ptrdiff_t>(b)) ? 1.0 : 0.0, 0.05) << b;
}

}  // namespace
}  // namespace varnolt::listen
