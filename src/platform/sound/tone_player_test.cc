#include "platform/sound/tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"
#include "sample_probe.h"

namespace varnolt {
namespace {

using std::chrono::steady_clock;

// A sink that plays in real time from its first write and keeps every frame
// as finally written. A write that leaves a gap or lands on frames already
// heard is a fault (a clipped or shifted sound). It can fail, or its clock
// can stand still, at a given frame, as a dying sound server does.
struct FakeSink {
  std::mutex mutex;
  bool started = false;
  steady_clock::time_point start;
  uint64_t origin = 0;
  std::vector<int16_t> frames;  // from `origin` on
  uint64_t failAt = UINT64_MAX;
  uint64_t stallAt = UINT64_MAX;
  bool badWrite = false;
  uint64_t heard = 0;
  bool closed = false;
};

// As far ahead of the frame heard as the device sink writes a new sound (40 ms).
constexpr uint64_t kFakeMargin = 1920;

uint64_t heardNow(FakeSink& sink) {
  if (!sink.started) return 0;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - sink.start);
  const uint64_t heard = sink.origin + static_cast<uint64_t>(us.count()) * kSampleRate / 1'000'000;
  return std::min({heard, sink.stallAt, sink.origin + sink.frames.size()});
}

bool fakePlayed(void* state, uint64_t* frames, std::string* why) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::lock_guard lock(sink.mutex);
  sink.heard = std::max(sink.heard, heardNow(sink));
  *frames = sink.heard;
  if (sink.heard >= sink.failAt) {
    *why = "the fake server went away";
    return false;
  }
  return true;
}

bool fakeWrite(void* state, uint64_t atFrame, const int16_t* frames, size_t count, std::string*) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::lock_guard lock(sink.mutex);
  if (!sink.started) {
    sink.started = true;
    sink.start = steady_clock::now();
    sink.origin = sink.heard = atFrame;
  }
  if (atFrame < std::max(sink.origin, heardNow(sink)) ||
      atFrame > sink.origin + sink.frames.size()) {
    sink.badWrite = true;
    return true;
  }
  const size_t at = atFrame - sink.origin;
  sink.frames.resize(std::max(sink.frames.size(), at + count));
  std::copy(frames, frames + count, sink.frames.begin() + static_cast<long>(at));
  return true;
}

void fakeClose(void* state, uint64_t) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::lock_guard lock(sink.mutex);
  sink.closed = true;
}

constexpr SinkOps kFakeOps{fakePlayed, fakeWrite, fakeClose, kFakeMargin};

// The positive of X at the first play's tempo, request by request.
const std::vector<std::string> kPositiveX = {"O4MN", "T150", "L4", "A",   "P19", "L9", "A",
                                             "P19",  "L9",   "A",  "P19", "L4",  "A",  "P1"};

TEST(TonePlayerTest, RequestsJoinSampleExactAndWaitForTheSinkClock) {
  FakeSink fake;
  std::vector<std::string> notices;
  std::vector<uint64_t> playedAtReturn;
  {
    auto player = makeSinkTonePlayer({&kFakeOps, &fake},
                                     [&](std::string_view text) { notices.emplace_back(text); });
    // The stream has been running idle for a while, as at the prompt.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& music : kPositiveX) {
      player->playMusic(music);
      std::string why;
      uint64_t heard = 0;
      fakePlayed(&fake, &heard, &why);
      playedAtReturn.push_back(heard);
    }
  }
  EXPECT_TRUE(fake.closed);
  EXPECT_FALSE(fake.badWrite);
  EXPECT_TRUE(notices.empty());

  const std::vector<SampleRun> runs = sampleRuns(fake.frames);
  // Silence, then dash, gap, dot, gap, dot, gap, dash, whole rest.
  const std::vector<std::pair<bool, int>> expected = {
      {true, 140}, {false, 20 + 33}, {true, 62},  {false, 8 + 33},
      {true, 62},  {false, 8 + 33},  {true, 140}, {false, 20 + 640},
  };
  ASSERT_EQ(runs.size(), 1 + expected.size());
  EXPECT_FALSE(runs[0].tone);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(runs[1 + i].tone, expected[i].first) << "run " << i;
    if (i + 1 < expected.size()) {
      EXPECT_EQ(runs[1 + i].frames, static_cast<size_t>(expected[i].second) * kStepFrames)
          << "run " << i;
    }
  }

  // Each request that queued a sound returned no earlier than the rule allows:
  // the element queued before it (a tone or a rest, not a note's silent end)
  // had reached its last tick.
  const uint64_t origin = fake.origin + runs[1].start;
  const std::pair<int, int> soundOf[] = {{0, 0},  {0, 0},  {0, 0},    {140, 20}, {33, 0},
                                         {0, 0},  {62, 8}, {33, 0},   {0, 0},    {62, 8},
                                         {33, 0}, {0, 0},  {140, 20}, {640, 0}};
  uint64_t previousElementEnd = 0;
  uint64_t end = origin;
  for (size_t i = 0; i < kPositiveX.size(); ++i) {
    const auto [tone, tail] = soundOf[i];
    if (tone == 0) continue;
    if (previousElementEnd > 0) {
      EXPECT_GE(playedAtReturn[i] + kTickFrames, previousElementEnd) << "request " << i;
    }
    previousElementEnd = end + static_cast<uint64_t>(tone) * kStepFrames;
    end += static_cast<uint64_t>(tone + tail) * kStepFrames;
  }
}

struct LossCase {
  const char* name;
  uint64_t failAt;
  uint64_t stallAt;
  const char* notice;
};

TEST(TonePlayerTest, LostSinkGivesOneNoticeAndKeepsTime) {
  const LossCase cases[] = {
      {"fails", 9600, UINT64_MAX, "Sound is off: the fake server went away"},
      {"stands still", UINT64_MAX, 9600, "Sound is off: the sound device stopped playing"},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSink fake;
    fake.failAt = c.failAt;
    fake.stallAt = c.stallAt;
    std::vector<std::string> notices;
    {
      auto player = makeSinkTonePlayer({&kFakeOps, &fake},
                                       [&](std::string_view text) { notices.emplace_back(text); });
      const auto start = steady_clock::now();
      for (const char* music : {"T255", "L4", "A", "P8", "A", "P8"}) player->playMusic(music);
      // At tempo 255 the last request returns a tick before the second note's
      // tone ends: 82 + 11 + 47 + 82 - 4 steps of 2.5 ms.
      EXPECT_GE(steady_clock::now() - start, std::chrono::microseconds(218 * 2500));
      player->playMusic("A");
    }
    EXPECT_FALSE(fake.badWrite);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], c.notice);
  }
}

struct ReopenCase {
  const char* name;
  bool lostAtStart;  // no device from the start, rather than one lost mid-play
  int failedTries;   // tries before the device is there again
};

// The device comes back: the next request that finds all quiet sounds on it,
// whole, with the frame clock going on; no retry while sounds play or more
// often than every couple of seconds.
TEST(TonePlayerTest, LostDeviceIsTriedAgainWhenQuietAndSoundsAgain) {
  const ReopenCase cases[] = {
      {"lost mid-play, back at the first try", false, 0},
      {"lost mid-play, back at the second try", false, 1},
      {"missing at start, back at the first try", true, 0},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSink first;
    first.failAt = 4800;
    FakeSink back;
    int tries = 0;
    std::vector<std::string> notices;
    const auto start = steady_clock::now();
    {
      auto player = makeSinkTonePlayer(
          c.lostAtStart ? Sink{} : Sink{&kFakeOps, &first},
          [&](std::string_view text) { notices.emplace_back(text); },
          [&](std::string* why) {
            if (tries++ < c.failedTries) {
              *why = "still away";
              return Sink{};
            }
            return Sink{&kFakeOps, &back};
          });
      for (const char* music : {"T255L16", "A", "A", "A", "A"}) player->playMusic(music);
      EXPECT_EQ(tries, 0) << "tried while sounding, or too soon";
      for (int i = 0; i <= c.failedTries; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        player->playMusic("A");
        player->playMusic("A");  // right after a try: no other
        EXPECT_EQ(tries, i + 1);
      }
      player->playMusic("P16");
    }
    EXPECT_EQ(notices.size(), c.lostAtStart ? 0u : 1u);
    EXPECT_TRUE(back.closed);
    EXPECT_FALSE(back.badWrite);
    // Both notes of the last try are on the device whole: 20 steps of tone and
    // 2 of silence at T255 L16.
    const std::vector<SampleRun> runs = sampleRuns(back.frames);
    ASSERT_GE(runs.size(), 3u);
    const size_t at = runs[0].tone ? 0 : 1;
    EXPECT_EQ(runs[at].frames, 20u * kStepFrames);
    EXPECT_EQ(runs[at + 1].frames, 2u * kStepFrames);
    EXPECT_EQ(runs[at + 2].frames, 20u * kStepFrames);
    // The device takes over where the clock stood: after what the lost one
    // heard, and no later than real time.
    EXPECT_GE(back.origin, first.heard);
    EXPECT_LE(back.origin,
              static_cast<uint64_t>(
                  std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start)
                      .count()) *
                  kSampleRate / 1'000'000);
  }
}

}  // namespace
}  // namespace varnolt
