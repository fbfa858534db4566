/*
 * Holds roundHalfAway to std::lround's answer on integers, halves and the doubles next to them,
 * then on random values and on tiny ones around zero.
 */
#include "platform/sound/sample_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace varnolt {
namespace {

// Halves and their nearest neighbours are where a shortcut such as
// floor(x + 0.5) goes wrong (0.49999999999999994 + 0.5 rounds up to 1).
TEST(SampleRoundingTest, AgreesWithLroundAtEveryHalfAndBetween) {
  for (int n = -40000; n <= 40000; ++n) {
    const double half = n + 0.5;
    // At n = -1 the half, -0.5, must give -1, and its neighbour toward zero must give 0.
    for (double x : {double(n), half, std::nextafter(half, -1e9), std::nextafter(half, 1e9),
                     std::nextafter(double(n), -1e9), std::nextafter(double(n), 1e9)}) {
      ASSERT_EQ(roundHalfAway(x), std::lround(x)) << std::hexfloat << x;
    }
  }
  // The fixed seed draws the same values each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-33000.0, 33000.0);
  for (int i = 0; i < 100000; ++i) {
    const double x = value(random);
    ASSERT_EQ(roundHalfAway(x), std::lround(x)) << std::hexfloat << x;
  }
  for (double x : {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 1e-300, -1e-300}) {
    EXPECT_EQ(roundHalfAway(x), std::lround(x)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace varnolt
