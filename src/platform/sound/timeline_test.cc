#include "platform/sound/timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnolt {
namespace {

// "L9","A" at tempo 150: 62 steps of tone, 8 silent; "P19": 33 steps.
const Sound kDot{1760, 62, 8};
const Sound kGap{0, 33, 0};
constexpr uint64_t kDotTone = 62 * kStepFrames;
constexpr uint64_t kDotEnd = 70 * kStepFrames;
constexpr uint64_t kGapEnd = kDotEnd + 33 * kStepFrames;

TEST(TimelineTest, SoundsJoinWithoutGapsOrStartWhereTheSinkIsWriting) {
  Timeline timeline;
  queueSounds(timeline, {kDot}, 0);
  queueSounds(timeline, {kGap}, 500);  // the dot is still queued: join on to it
  ASSERT_EQ(timeline.segments.size(), 3u);
  EXPECT_EQ(timeline.segments[0].end(), kDotTone);
  EXPECT_FALSE(timeline.segments[1].element);  // the dot's silent end
  EXPECT_EQ(timeline.segments[2].start, kDotEnd);
  EXPECT_EQ(timeline.end, kGapEnd);

  queueSounds(timeline, {kDot}, kGapEnd + 1000);  // ran dry: starts at the write position
  EXPECT_EQ(timeline.segments[3].start, kGapEnd + 1000);

  dropPlayed(timeline, kDotEnd);
  EXPECT_EQ(timeline.segments.size(), 3u);
  EXPECT_EQ(timeline.segments.front().start, kDotEnd);
}

struct RuleCase {
  std::vector<Sound> queued;  // queued from frame 0
  uint64_t played;
  bool mayReturn;
};

TEST(TimelineTest, ForegroundRuleOnTheSinkClock) {
  const RuleCase cases[] = {
      {{}, 0, true},  // nothing queued: the request waits for nothing
      {{}, 123456, true},
      {{kDot}, 0, false},  // the dot's tone plays, far from its end
      {{kDot}, kDotTone - kTickFrames - 1, false},
      {{kDot}, kDotTone - kTickFrames, true},  // its silent end does not count as waiting
      {{kDot}, kDotTone, false},               // silent end playing, far from its end
      {{kDot}, kDotEnd - kTickFrames, true},
      {{kDot}, kDotEnd, true},                       // all heard
      {{kDot, kGap}, kDotTone - kTickFrames, true},  // one rest waits
      {{kDot, kGap}, kDotEnd - kTickFrames, true},
      {{kDot, kGap}, kDotEnd, false},  // the rest plays
      {{kDot, kGap}, kGapEnd - kTickFrames, true},
      {{kDot, kGap, kDot}, kDotTone - kTickFrames, false},  // two wait
      {{kDot, kGap, kDot}, kDotEnd - kTickFrames, false},
      {{kDot, kGap, kDot}, kGapEnd - kTickFrames - 1, false},
      {{kDot, kGap, kDot}, kGapEnd - kTickFrames, true},
      {{kGap, kGap, kGap}, 33 * kStepFrames - kTickFrames, false},
      {{kGap, kGap, kGap}, 66 * kStepFrames - kTickFrames, true},
  };
  for (const RuleCase& c : cases) {
    Timeline timeline;
    queueSounds(timeline, c.queued, 0);
    EXPECT_EQ(requestMayReturn(timeline, c.played), c.mayReturn)
        << c.queued.size() << " sounds, played " << c.played;
  }
}

TEST(TimelineTest, SoundQueuedAfterSilenceWaitsAloneAndReturnsAtOnce) {
  Timeline timeline;
  queueSounds(timeline, {kDot}, 0);
  queueSounds(timeline, {kDot}, kDotEnd + 960);  // the sink's buffer is ahead of the ear
  EXPECT_TRUE(requestMayReturn(timeline, kDotEnd + 10));
  queueSounds(timeline, {kGap}, kDotEnd + 960);
  EXPECT_FALSE(requestMayReturn(timeline, kDotEnd + 10));
}

}  // namespace
}  // namespace varnolt
