/*
 * Checks the narrowing of samples with hand-picked edge values, a sweep over the whole 16-bit
 * range against an error bound, and a short span.
 */
#include "platform/sound/eight_bit_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnolt {
namespace {

TEST(EightBitSamplesTest, NearestValueAndSilenceKept) {
  struct Case {
    int16_t sample;
    uint8_t expected;
  };
  // 384 lies halfway between 129 and 130 and goes up, while 383 stays at 129.
  const Case cases[] = {
      {0, 128},       {1, 129},       {-1, 127},    {127, 129},   {128, 129},   {-128, 127},
      {-129, 127},    {383, 129},     {384, 130},   {-384, 127},  {-385, 126},  {256, 129},
      {10000, 167},   {-10000, 89},   {32767, 255}, {32640, 255}, {32639, 255}, {-32768, 0},
      {-32640, 1},    {-32641, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toEightBit(c.sample), c.expected) << c.sample;
  }
}

TEST(EightBitSamplesTest, EverySampleWithinHalfAStepAndSignKept) {
  // An int counter, since an int16_t could never pass 32767 to end the loop.
  for (int s = -32768; s <= 32767; ++s) {
    const int value = toEightBit(static_cast<int16_t>(s));
    const int back = (value - 128) * 256;
    // Half a step from the nearest; the top step is the last; a quiet sample
    // goes to the least step off silence.
    int allowed = 128;
    // 255 maps back to 127 * 256 = 32512, so 32767 is off by 255.
    if (s >= 32640) allowed = 32767 - 32512;
    if (s != 0 && std::abs(s) < 128) allowed = 256;
    EXPECT_LE(std::abs(back - s), allowed) << s;
    EXPECT_EQ(s > 0, value > 128) << s;
    EXPECT_EQ(s < 0, value < 128) << s;
  }
}

TEST(EightBitSamplesTest, SpanConvertedSampleBySample) {
  const std::vector<int16_t> in{0, 300, -300, 32767, -32768};
  // Filled with 7, a value not expected anywhere, so an element left unwritten shows.
  std::vector<uint8_t> out(in.size(), 7);
  toEightBit(in, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{128, 129, 127, 255, 0}));
}

}  // namespace
}  // namespace varnolt
