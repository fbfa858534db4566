/*
 * Checks the tolerance limits of compareCycle and comparePitch, the choice of sideband, and the
 * empty result for a beacon that lists nothing.
 */
#include "beacons/comparison.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(Comparison, CycleAgreesWithinHalfASecondOrThreePercent) {
  struct Case {
    double measured;
    double listed;
    bool agrees;
  };
  // At 8 s the half second governs, and a difference of exactly 0.5 still agrees. At 60 s the 3 %
  // governs and allows 1.8 s, so 61.7 agrees and 62.0 does not.
  const Case cases[] = {
      {8.0, 8.0, true},  {8.5, 8.0, true},   {7.5, 8.0, true},    {8.6, 8.0, false},
      {7.3, 8.0, false}, {61.7, 60.0, true}, {62.0, 60.0, false}, {16.0, 8.0, false},
  };
  for (const Case& c : cases) {
    Beacon beacon;
    beacon.cycleSeconds = c.listed;
    const std::optional<CycleComparison> result = compareCycle(c.measured, beacon);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->agrees, c.agrees) << c.measured << " vs " << c.listed;
    EXPECT_DOUBLE_EQ(result->differenceSeconds, c.measured - c.listed);
  }
  EXPECT_FALSE(compareCycle(8.0, Beacon{}));
}

TEST(Comparison, PitchAgainstTheNearerSideband) {
  struct Case {
    double measured;
    std::optional<double> lsb, usb;
    Sideband sideband;
    double listed;
    bool agrees;
  };
  // A pitch of 1033 is 13 Hz from the lower offset and 2 Hz from the upper, so the upper is
  // reported. With both offsets at 400 the distances tie and the lower one is kept.
  const Case cases[] = {
      {1022, 1020, 1035, Sideband::kLower, 1020, true},
      {1033, 1020, 1035, Sideband::kUpper, 1035, true},
      {1060, 1020, 1035, Sideband::kUpper, 1035, false},
      {405, std::nullopt, 400, Sideband::kUpper, 400, true},
      {380, 400, std::nullopt, Sideband::kLower, 400, true},
      {700, 400, 400, Sideband::kLower, 400, false},  // heard on the carrier: any pitch
  };
  for (const Case& c : cases) {
    Beacon beacon;
    beacon.lsbHz = c.lsb;
    beacon.usbHz = c.usb;
    const std::optional<PitchComparison> result = comparePitch(c.measured, beacon);
    ASSERT_TRUE(result) << c.measured;
    EXPECT_EQ(result->sideband, c.sideband) << c.measured;
    EXPECT_EQ(result->listedHz, c.listed) << c.measured;
    EXPECT_EQ(result->agrees, c.agrees) << c.measured;
  }
  EXPECT_FALSE(comparePitch(1020, Beacon{}));
}

}  // namespace
}  // namespace varnolt
