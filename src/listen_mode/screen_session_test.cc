#include "listen_mode/screen_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "captured_output.h"
#include "console/keys.h"
#include "fakes.h"
#include "morse/keying.h"
#include "morse/morse_table.h"

namespace varnolt {
namespace {

constexpr double kRate = 8000;

// KRT keyed cleanly at 1000 Hz, 12 WPM, a repetition every 5 s, for `seconds`.
std::vector<float> keyedKrt(double seconds) {
  const std::string line = keyingLine(builtInMorseTable(), "KRT").line;
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const auto unit = static_cast<std::size_t>(std::fmod(t, 5.0) / 0.1);
    const bool on = unit < line.size() && line[unit] == '_';
    samples[i] = on ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 1000 * t)) : 0.0F;
  }
  return samples;
}

// A recording in memory; live, it ends as a server that went away.
class MemorySource final : public AudioSource {
 public:
  MemorySource(std::vector<float> samples, bool live) : samples_(std::move(samples)), live_(live) {}
  double sampleRate() const override { return kRate; }
  std::size_t read(std::span<float> mono) override {
    const std::size_t count = std::min(mono.size(), samples_.size() - at_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), count, mono.begin());
    at_ += count;
    if (count == 0 && live_) failure_ = "the sound server went away (Connection terminated)";
    return count;
  }
  std::optional<double> fractionRead() const override {
    if (live_) return std::nullopt;
    return static_cast<double>(at_) / static_cast<double>(samples_.size());
  }
  std::string failure() const override { return failure_; }

 private:
  std::vector<float> samples_;
  bool live_;
  std::size_t at_ = 0;
  std::string failure_;
};

// Keys that come once the screen has polled for them a number of times (the
// sound it has heard by then); the status line of every screen presented.
class KeyedTerminal final : public Terminal {
 public:
  void keyAfterPolls(int polls, int key) { keys_.push_back({polls, key}); }
  void keyWhenWaited(int key) { keys_.push_back({0, key}); }
  void present(const Screen& screen) override {
    std::string status;
    for (int c = 1; c <= Screen::kCols; ++c) status += screen.at(23, c).ch;
    statusLines.push_back(status);
    last = screen;
  }
  std::optional<int> pollKey() override {
    ++polls_;
    if (keys_.empty() || keys_.front().polls == 0 || polls_ < keys_.front().polls)
      return std::nullopt;
    return take();
  }
  int waitKey() override {
    if (keys_.empty()) throw ProgramExit{testing::kScriptEnded};
    return take();
  }
  void bell() override { ++bells; }

  std::vector<std::string> statusLines;
  Screen last;
  int bells = 0;

 private:
  struct Key {
    int polls, key;
  };
  int take() {
    const int key = keys_.front().key;
    keys_.pop_front();
    return key;
  }
  std::deque<Key> keys_;
  int polls_ = 0;
};

struct ScreenRun {
  Output output;
  int leaves = 0;
  int leftAtPresent = -1;  // how many screens were out when the terminal was left
  double waited = 0;
  std::vector<std::string> statusLines;
  std::vector<std::string> music;
  int bells = 0;
};

ScreenRun runScreen(KeyedTerminal& terminal, ListenOptions options, std::vector<float> samples,
              bool live) {
  testing::FakeClock clock;
  testing::RecordingTonePlayer tone;
  ScreenRun run;
  ScreenDevices devices{terminal, clock,
                        [&](std::function<void(std::string_view)>) -> TonePlayer* { return &tone; },
                        [&] {
                          ++run.leaves;
                          run.leftAtPresent = static_cast<int>(terminal.statusLines.size());
                        }};
  testing::FakeTextFiles noFiles;
  testing::FakeAudioInputs open([&](const std::string&, std::string*) {
    return std::make_unique<MemorySource>(samples, live);
  });
  run.output = capture([&](std::FILE* out, std::FILE* err) {
    return listenScreenMode(options, noFiles, open, devices, out, err);
  });
  run.waited = clock.waited();
  run.statusLines = terminal.statusLines;
  run.music = tone.requests;
  run.bells = terminal.bells;
  return run;
}

ListenOptions recordingOptions() {
  ListenOptions options;
  options.screen = true;
  options.files = {"krt.wav"};
  return options;
}

TEST(ListenScreenMode, ARecordingPlaysAtItsOwnPaceAndQuitsWithTheSummaryOnTheNormalScreen) {
  KeyedTerminal terminal;
  terminal.keyWhenWaited('q');  // once it has been read to its end
  const ScreenRun run = runScreen(terminal, recordingOptions(), keyedKrt(16), false);
  EXPECT_EQ(run.output.status, 0);
  // Played in the recording's own time, on the clock: 16 s.
  EXPECT_NEAR(run.waited, 16, 0.1);
  // At most 10 screens a second, and one on each key and at the end.
  EXPECT_LE(run.statusLines.size(), 16U * 10 + 3);
  EXPECT_GE(run.statusLines.size(), 16U * 5);
  ASSERT_FALSE(run.statusLines.empty());
  EXPECT_NE(run.statusLines.back().find("end of the recording"), std::string::npos);
  // Left once, after the last screen, and the summary printed after that.
  EXPECT_EQ(run.leaves, 1);
  EXPECT_EQ(run.leftAtPresent, static_cast<int>(run.statusLines.size()));
  EXPECT_NE(run.output.out.find("krt.wav: 16.0 s, 1 signal\n"), std::string::npos) << run.output.out;
  EXPECT_NE(run.output.out.find("    ident   KRT\n"), std::string::npos) << run.output.out;
  EXPECT_EQ(run.output.err, "");
}

TEST(ListenScreenMode, KeysPauseChooseSoundAndSave) {
  char folder[] = "/tmp/varnolt-screen-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ListenOptions options = recordingOptions();
  options.pictureDirectory = folder;
  KeyedTerminal terminal;
  terminal.keyAfterPolls(40, 'p');  // 2 s in: paused,
  terminal.keyWhenWaited('x');      // a key it does not know rings the bell,
  terminal.keyWhenWaited('p');      // and on again
  terminal.keyWhenWaited(kKeyDown);
  terminal.keyWhenWaited(kKeyEnter);
  terminal.keyWhenWaited('s');
  terminal.keyWhenWaited('q');
  const ScreenRun run = runScreen(terminal, options, keyedKrt(16), false);
  EXPECT_EQ(run.output.status, 0);
  EXPECT_EQ(run.bells, 1);
  EXPECT_TRUE(std::any_of(run.statusLines.begin(), run.statusLines.end(), [](const std::string& s) {
    return s.find(" 0:02 ") != std::string::npos && s.find("PAUSED") != std::string::npos;
  }));
  // Enter: KRT's positive as the trainer sounds it, in one request.
  ASSERT_EQ(run.music.size(), 1U);
  EXPECT_TRUE(run.music[0].starts_with("O4MNT150T")) << run.music[0];
  EXPECT_NE(run.music[0].find("L4AP19L9AP19L4AP3"), std::string::npos) << run.music[0];  // K, -.-
  // s: the chosen signal's picture, beside the one --picture wrote at the end.
  std::vector<std::string> written;
  const std::string list = std::string("ls ") + folder;
  if (std::FILE* ls = popen(list.c_str(), "r")) {
    char name[256];
    while (std::fgets(name, sizeof name, ls)) written.emplace_back(name);
    pclose(ls);
  }
  EXPECT_EQ(written.size(), 2U);
  for (const std::string& name : written) {
    EXPECT_TRUE(name.find("_1000Hz_KRT") != std::string::npos) << name;
    std::remove((std::string(folder) + "/" + name.substr(0, name.size() - 1)).c_str());
  }
  rmdir(folder);
}

TEST(ListenScreenMode, EveryWayOutLeavesTheScreenBeforeTheSummary) {
  struct Case {
    std::string name;
    bool live;
    int status;
    std::string err;
  };
  const Case cases[] = {
      // The keys run out while it waits at the end: an exit request's status.
      {"exit request", false, testing::kScriptEnded, ""},
      // Live, the server goes away.
      {"server gone", true, 2,
       "varnolt: Sound is off: the sound server went away (Connection terminated)\n"},
  };
  for (const Case& c : cases) {
    KeyedTerminal terminal;
    ListenOptions options = recordingOptions();
    if (c.live) options.files.clear();
    const ScreenRun run = runScreen(terminal, options, keyedKrt(6), c.live);
    EXPECT_EQ(run.output.status, c.status) << c.name;
    EXPECT_EQ(run.leaves, 1) << c.name;
    EXPECT_EQ(run.output.err, c.err) << c.name;
    EXPECT_NE(run.output.out.find(c.live ? "default source: 6.0 s" : "krt.wav: 6.0 s"),
              std::string::npos)
        << c.name << run.output.out;
    // Live, nothing waits on the clock.
    if (c.live) {
      EXPECT_EQ(run.waited, 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace varnolt
