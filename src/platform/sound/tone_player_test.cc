#include "platform/sound/tone_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sample_probe.h"
#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

// A sink on a fake clock that runs four times faster than real time. It keeps
// every frame and reports as heard what lies one buffer behind the writing.
// After `failAfter` frames it fails, as a dying sound server does.
struct FakeSink {
  std::mutex mutex;
  std::vector<int16_t> frames;
  std::atomic<uint64_t> played{0};
  uint64_t failAfter = UINT64_MAX;
  bool closed = false;
};

constexpr uint64_t kFakeBuffer = 960;
constexpr size_t kFakeChunk = 240;

long fakeWait(void* state, std::chrono::milliseconds, std::string* why) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::this_thread::sleep_for(std::chrono::microseconds(1250));  // 5 ms of sound
  std::lock_guard lock(sink.mutex);
  if (sink.frames.size() >= sink.failAfter) {
    *why = "the fake server went away";
    return -1;
  }
  return kFakeChunk;
}

bool fakeWrite(void* state, const int16_t* frames, size_t count, std::string*) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::lock_guard lock(sink.mutex);
  sink.frames.insert(sink.frames.end(), frames, frames + count);
  sink.played = sink.frames.size() > kFakeBuffer ? sink.frames.size() - kFakeBuffer : 0;
  return true;
}

uint64_t fakePlayed(void* state) { return static_cast<FakeSink*>(state)->played; }

void fakeClose(void* state) {
  auto& sink = *static_cast<FakeSink*>(state);
  std::lock_guard lock(sink.mutex);
  sink.closed = true;
}

constexpr SinkOps kFakeOps{fakeWait, fakeWrite, fakePlayed, fakeClose};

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
    for (const std::string& music : kPositiveX) {
      player->playMusic(music);
      playedAtReturn.push_back(fake.played);
    }
    player->playMusic("P1");  // lets the sound of the last request finish
  }
  EXPECT_TRUE(fake.closed);
  EXPECT_TRUE(notices.empty());

  const std::vector<SampleRun> runs = sampleRuns(fake.frames);
  // Dash, gap, dot, gap, dot, gap, dash, whole rest.
  const std::vector<std::pair<bool, int>> expected = {
      {true, 140}, {false, 20 + 33}, {true, 62},  {false, 8 + 33},
      {true, 62},  {false, 8 + 33},  {true, 140}, {false, 20 + 640},
  };
  // Silence comes first unless the first request came before the first write.
  const size_t first = runs.empty() || runs[0].tone ? 0 : 1;
  ASSERT_GE(runs.size(), first + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(runs[first + i].tone, expected[i].first) << "run " << i;
    if (i + 1 < expected.size()) {
      EXPECT_EQ(runs[first + i].frames, static_cast<size_t>(expected[i].second) * kStepFrames)
          << "run " << i;
    }
  }

  // Each request that queued a sound returned no earlier than the rule allows:
  // the element queued before it (a tone or a rest, not a note's silent end)
  // had reached its last tick.
  const uint64_t origin = runs[first].start;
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

TEST(TonePlayerTest, LostSinkGivesOneNoticeAndKeepsTime) {
  FakeSink fake;
  fake.failAfter = 9600;  // 200 ms in
  std::vector<std::string> notices;
  {
    auto player = makeSinkTonePlayer({&kFakeOps, &fake},
                                     [&](std::string_view text) { notices.emplace_back(text); });
    const auto start = std::chrono::steady_clock::now();
    for (const char* music : {"T255", "L4", "A", "P8", "A", "P8"}) player->playMusic(music);
    // Four elements of 1/4 or 1/8 at tempo 255: 94 + 47 + 94 steps before the last returns.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    player->playMusic("A");
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Sound is off: the fake server went away");
}

}  // namespace
}  // namespace varnolt
