#include "platform/sound/tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/seam.h"
#include "platform/exit_request.h"
#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"
#include "sample_probe.h"

namespace varnolt {
namespace {

using std::chrono::steady_clock;

// A device that plays in real time from its first write and keeps every
// frame as finally written. A write that leaves a gap or lands on frames
// already heard is a fault (a clipped or shifted sound). It can fail, or its
// clock can stand still, at a given frame, as a dying sound server does; one
// that can pause stands still while paused, as a corked stream does.
struct FakeDevice {
  std::mutex mutex;
  bool started = false;
  steady_clock::time_point start;
  uint64_t origin = 0;
  std::vector<int16_t> frames;  // from `origin` on
  uint64_t failAt = UINT64_MAX;
  uint64_t stallAt = UINT64_MAX;
  bool badWrite = false;
  uint64_t toneAhead = 0;  // the farthest ahead of the frame heard a tone was written
  uint64_t heard = 0;
  bool closed = false;
  bool canPause = false;
  bool paused = false;
  int pauses = 0;
  steady_clock::time_point pausedAt;
  steady_clock::duration stood{};  // paused, in all, before `pausedAt`

  uint64_t heardNow() {
    if (!started) return 0;
    const auto until = paused ? pausedAt : steady_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - start - stood);
    const uint64_t now = origin + static_cast<uint64_t>(us.count()) * kSampleRate / 1'000'000;
    return std::min({now, stallAt, origin + frames.size()});
  }

  bool played(uint64_t* out, std::string* why) {
    std::lock_guard lock(mutex);
    heard = std::max(heard, heardNow());
    *out = heard;
    if (heard >= failAt) {
      *why = "the fake server went away";
      return false;
    }
    return true;
  }
};

// As far ahead of the frame heard as the device sink writes a new sound (40 ms).
constexpr uint64_t kFakeMargin = 1920;

// The player's handle on a FakeDevice, which outlives it for the checks.
class FakeSink final : public Sink {
 public:
  explicit FakeSink(FakeDevice& device) : device_(device) {}

  bool played(uint64_t* frames, std::string* why) override { return device_.played(frames, why); }

  bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string*) override {
    FakeDevice& d = device_;
    std::lock_guard lock(d.mutex);
    if (!d.started) {
      d.started = true;
      d.start = steady_clock::now();
      d.origin = d.heard = atFrame;
    }
    if (atFrame < std::max(d.origin, d.heardNow()) || atFrame > d.origin + d.frames.size()) {
      d.badWrite = true;
      return true;
    }
    if (std::any_of(frames.begin(), frames.end(), [](int16_t v) { return v != 0; })) {
      d.toneAhead = std::max(d.toneAhead, atFrame - std::max(d.origin, d.heardNow()));
    }
    const size_t at = atFrame - d.origin;
    d.frames.resize(std::max(d.frames.size(), at + frames.size()));
    std::copy(frames.begin(), frames.end(), d.frames.begin() + static_cast<long>(at));
    return true;
  }

  void close(uint64_t) override {
    std::lock_guard lock(device_.mutex);
    device_.closed = true;
  }

  uint64_t rewriteMargin() const override { return kFakeMargin; }
  bool canPause() const override { return device_.canPause; }

  bool setPaused(bool paused, std::string*) override {
    FakeDevice& d = device_;
    std::lock_guard lock(d.mutex);
    const auto now = steady_clock::now();
    if (paused && !d.paused) {
      d.pausedAt = now;
      ++d.pauses;
    } else if (!paused && d.paused) {
      d.stood += now - d.pausedAt;
    }
    d.paused = paused;
    return true;
  }

 private:
  FakeDevice& device_;
};

std::unique_ptr<Sink> fakeSink(FakeDevice& device) { return std::make_unique<FakeSink>(device); }

// The positive of X at the first play's tempo, request by request.
const std::vector<std::string> kPositiveX = {"O4MN", "T150", "L4", "A",   "P19", "L9", "A",
                                             "P19",  "L9",   "A",  "P19", "L4",  "A",  "P1"};

TEST(TonePlayerTest, RequestsJoinSampleExactAndWaitForTheSinkClock) {
  FakeDevice fake;
  std::vector<std::string> notices;
  std::vector<uint64_t> playedAtReturn;
  {
    auto player = makeSinkTonePlayer(fakeSink(fake),
                                     [&](std::string_view text) { notices.emplace_back(text); });
    // The stream has been running idle for a while, as at the prompt.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& music : kPositiveX) {
      player->playMusic(music);
      std::string why;
      uint64_t heard = 0;
      fake.played(&heard, &why);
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
    FakeDevice fake;
    fake.failAt = c.failAt;
    fake.stallAt = c.stallAt;
    std::vector<std::string> notices;
    {
      auto player = makeSinkTonePlayer(fakeSink(fake),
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

// A device that can pause is paused once nothing has sounded for a second,
// from the start as after a sound, so nothing wakes at the prompt; a sound
// after the pause is written whole, after what was heard.
TEST(TonePlayerTest, PausingDeviceStandsStillWhileIdleAndSoundsWholeAfter) {
  FakeDevice fake;
  fake.canPause = true;
  {
    auto player = makeSinkTonePlayer(fakeSink(fake), [](std::string_view) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
      std::lock_guard lock(fake.mutex);
      EXPECT_EQ(fake.pauses, 1) << "not paused before the first sound";
      EXPECT_TRUE(fake.paused);
    }
    for (const char* music : {"T255L16", "A", "A", "P16"}) player->playMusic(music);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::lock_guard lock(fake.mutex);
    EXPECT_EQ(fake.pauses, 2) << "not paused again after the sound";
    EXPECT_TRUE(fake.paused);
  }
  EXPECT_FALSE(fake.badWrite);
  // Two notes of 20 steps of tone and 2 of silence at T255 L16, then the rest.
  const std::vector<SampleRun> runs = sampleRuns(fake.frames);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_FALSE(runs[0].tone);
  EXPECT_GE(runs[0].frames, kFakeMargin);
  EXPECT_EQ(runs[1].frames, 20u * kStepFrames);
  EXPECT_EQ(runs[2].frames, 2u * kStepFrames);
  EXPECT_EQ(runs[3].frames, 20u * kStepFrames);
  EXPECT_FALSE(runs[4].tone);
}

// A play that repeats is written well ahead of its requests once two rounds
// have come; what is heard is what was asked for, and nothing after it: the
// guessed next round is written over with silence, or with what came instead.
TEST(TonePlayerTest, RepetitionWrittenAheadEndsWhereTheRequestsEnd) {
  // At tempo 255: a note of 82 steps of tone and 11 of silence, a rest of 47,
  // a note of 20 and 3, a rest of 93.
  const std::vector<std::string> round = {"L4", "A", "P8", "L16", "A", "P4"};
  const std::vector<int> roundRuns = {82, 11 + 47, 20};
  struct Case {
    const char* name;
    std::vector<std::string> after;  // the requests after the fourth round
    int lastTone;                    // the steps of tone they sound
  };
  const Case cases[] = {
      {"stopped", {}, 0},
      {"something else", {"L8", "C"}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice fake;
    {
      auto player = makeSinkTonePlayer(fakeSink(fake), [](std::string_view) {});
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // idle, as at the prompt
      player->playMusic("O4MNT255");
      for (int i = 0; i < 4; ++i) {
        for (const std::string& music : round) player->playMusic(music);
      }
      for (const std::string& music : c.after) player->playMusic(music);
      // What was guessed after the last request would be heard by now.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    EXPECT_FALSE(fake.badWrite);
    EXPECT_GT(fake.toneAhead, kSampleRate * 4 / 10) << "nothing was written ahead";
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) {
      expected.insert(expected.end(), roundRuns.begin(), roundRuns.end());
      expected.push_back(3 + 93);
    }
    // The last rest runs on into the silence at the end.
    expected.pop_back();
    if (c.lastTone > 0) expected.insert(expected.end(), {3 + 93, c.lastTone});
    const std::vector<SampleRun> runs = sampleRuns(fake.frames);
    // Silence first and last, and every run between as asked for.
    ASSERT_EQ(runs.size(), expected.size() + 2);
    EXPECT_FALSE(runs[0].tone);
    EXPECT_FALSE(runs.back().tone);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(runs[1 + i].tone, i % 2 == 0) << "run " << i;
      EXPECT_EQ(runs[1 + i].frames, static_cast<size_t>(expected[i]) * kStepFrames) << "run " << i;
    }
  }
}

struct ReopenCase {
  const char* name;
  bool lostAtStart;  // no device from the start, rather than one lost mid-play
  int failedTries;   // tries after the loss before the device is there again
  const char* offNotice;
};

// The device is tried again on every play request while it is missing or
// lost; once it is back the sound goes on there, whole, with the frame clock
// going on, and a second notice says so.
TEST(TonePlayerTest, MissingOrLostDeviceIsTriedOnEveryPlayAndSoundsAgain) {
  const ReopenCase cases[] = {
      {"lost mid-play, back at the first try", false, 0, "Sound is off: the fake server went away"},
      {"lost mid-play, back at the second try", false, 1,
       "Sound is off: the fake server went away"},
      {"missing at start, back at the second try", true, 1, "Sound is off: still away"},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice first;
    first.failAt = 4800;
    FakeDevice back;
    std::atomic<int> tries = 0;
    std::mutex noticesMutex;
    std::vector<std::string> notices;
    const auto start = steady_clock::now();
    {
      auto player = makeDeviceTonePlayer(
          [&](bool, std::stop_token, std::string* why) -> std::unique_ptr<Sink> {
            const int n = tries++;
            if (n == 0 && !c.lostAtStart) return fakeSink(first);
            if (n <= c.failedTries) {
              *why = "still away";
              return nullptr;
            }
            return fakeSink(back);
          },
          [&](std::string_view text) {
            std::lock_guard lock(noticesMutex);
            notices.emplace_back(text);
          });
      player->playMusic("T255L16");
      for (int i = 0; i < 40 && notices.size() < 2; ++i) player->playMusic("A");
      for (const char* music : {"A", "A", "P16"}) player->playMusic(music);
    }
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], c.offNotice);
    EXPECT_EQ(notices[1], "Sound is on again");
    EXPECT_EQ(tries, 2 + c.failedTries);
    EXPECT_TRUE(back.closed);
    EXPECT_FALSE(back.badWrite);
    // The last two notes are on the device whole: 20 steps of tone and 2 of
    // silence at T255 L16.
    const std::vector<SampleRun> runs = sampleRuns(back.frames);
    ASSERT_GE(runs.size(), 4u);
    const size_t last = runs.back().tone ? runs.size() - 1 : runs.size() - 2;
    EXPECT_EQ(runs[last].frames, 20u * kStepFrames);
    EXPECT_EQ(runs[last - 1].frames, 2u * kStepFrames);
    EXPECT_EQ(runs[last - 2].frames, 20u * kStepFrames);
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

// An exit request (from a signal handler, here another thread) reaches a
// request that waits for a device whose clock stands still: it leaves at once,
// not when the device is given up for lost seconds later. In a child process,
// as the request cannot be taken back.
TEST(TonePlayerDeathTest, ExitRequestEndsAWaitingRequestAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FakeDevice fake;
        fake.stallAt = 0;
        auto player = makeSinkTonePlayer(fakeSink(fake), [](std::string_view) {});
        exitWakeFd();  // made before any signal can come, as at start-up
        std::thread signal([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          requestExit(130);
        });
        const auto start = steady_clock::now();
        int status = 0;
        try {
          for (const char* music : {"T150", "L1", "A", "A"}) player->playMusic(music);
        } catch (const ProgramExit& exit) {
          status = exit.status;
        }
        signal.join();
        // Well under the 2 s after which a still clock means a lost device.
        const bool prompt = steady_clock::now() - start < std::chrono::milliseconds(1000);
        std::_Exit(prompt ? status : 1);
      },
      ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace varnolt
