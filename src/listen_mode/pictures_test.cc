/*
 * Checks the names pictures get, and that live readings end up in the right files. The fixture
 * gives each test a temporary folder and lists it, so the test judges PictureTaker by the files
 * actually there.
 */
#include "listen_mode/pictures.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "listen_mode/signal_picture.h"

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Polarity;

// A positive-or-default signal heard for 8 s, two of its 4 s cycles; tests change the fields they
// care about afterwards.
HeardSignal signalAt(double pitchHz, std::vector<std::string> idents, double firstSeconds) {
  HeardSignal signal;
  signal.pitchHz = pitchHz;
  signal.wpm = 12;
  signal.cycleSeconds = 4;
  signal.keying = "___ _ ___";
  signal.idents = std::move(idents);
  // Reads signal.idents, since the parameter was moved from on the line before.
  signal.heard = signal.idents.empty() ? "" : signal.idents.front();
  signal.firstSeconds = firstSeconds;
  signal.lastSeconds = firstSeconds + 8;
  signal.keyingStartSeconds = firstSeconds;
  return signal;
}

TEST(PictureName, WhereItWasFirstHeardItsPitchOrFrequencyAndItsIdent) {
  struct Case {
    HeardSignal signal;
    std::optional<double> khz;
    std::string name;
  };
  // The time is firstSeconds as hours, minutes and seconds: 3725 gives 01-02-05 and 65.4 gives
  // 00-01-05. A frequency, when given, replaces the pitch, and the "=" of "DRE=" does not reach
  // the name.
  const Case cases[] = {
      {signalAt(1020.4, {"KRT", "KRI"}, 65.4), std::nullopt, "00-01-05_1020Hz_KRT.png"},
      {signalAt(400, {"DRE="}, 3725), std::nullopt, "01-02-05_400Hz_DRE.png"},
      {signalAt(400, {"SRT"}, 0), 338.0, "00-00-00_338kHz_SRT.png"},
      {signalAt(400, {"SRT"}, 0), 415.5, "00-00-00_415.5kHz_SRT.png"},
      {signalAt(812, {}, 9), std::nullopt, "00-00-09_812Hz_unread.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureName(c.signal, c.khz), c.name);
}

class PictureTakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/varnolt-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the pictures go first.
    for (const std::string& name : names()) unlink((folder_ + "/" + name).c_str());
    rmdir(folder_.c_str());
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          out.push_back(entry->d_name);
      closedir(dir);
    }
    // readdir promises no order. Sorted, "KRT.png" comes before "KRT_2.png", as '.' is less than
    // '_'.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string folder_;
};

TEST_F(PictureTakerTest, LiveASignalReadAgainIsDrawnAnewAndAnotherOfTheSameNameIsNumbered) {
  // The ring holds 30 s and gets 20 s, so nothing is overwritten and the audio ends at 20 s.
  RecentAudio audio(8000, 30);
  std::vector<float> tone(8000 * 20);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 1020 * i / 8000.0));
  audio.keep(tone);
  // The slash at the end is deliberate: lastWritten() below must show a single one.
  PictureTaker taker(folder_ + "/", {}, "live");
  std::string failure;
  // KRT, read again 10 Hz off; then a negative at the same pitch (another signal).
  EXPECT_TRUE(taker.fromRecent(signalAt(1020, {"KRT"}, 2), audio, &failure)) << failure;
  EXPECT_TRUE(taker.fromRecent(signalAt(1030, {"KRT"}, 2), audio, &failure)) << failure;
  EXPECT_EQ(names(), std::vector<std::string>{"00-00-02_1020Hz_KRT.png"});
  HeardSignal negative = signalAt(1020, {"KRT"}, 2);
  negative.polarity = Polarity::kNegative;
  EXPECT_TRUE(taker.fromRecent(negative, audio, &failure)) << failure;
  EXPECT_EQ(names(), (std::vector<std::string>{"00-00-02_1020Hz_KRT.png",
                                               "00-00-02_1020Hz_KRT_2.png"}));
  EXPECT_EQ(taker.lastWritten(), folder_ + "/00-00-02_1020Hz_KRT_2.png");
}

}  // namespace
}  // namespace varnolt
