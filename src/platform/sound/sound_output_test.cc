/*
 * Plays short pieces through the players that makeTonePlayer builds and checks what comes of them.
 * For recordings, playBeep writes a beep to a file at the fixture's path, readWav takes the file
 * apart, and expectBeep checks the header and measures the sound. One test does the playing in a
 * forked child that ends by SIGKILL; the others cover a file that cannot be created and a sound
 * server that cannot be reached.
 */
#include "platform/sound/sound_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/music.h"
#include "sample_probe.h"

namespace varnolt {
namespace {

struct Wav {
  uint32_t riffSize = 0, rate = 0, dataSize = 0;
  uint16_t format = 0, channels = 0, bits = 0;
  size_t fileSize = 0;
  std::vector<int16_t> samples;
};

// Lowest byte first, gathered from the top down: 80 BB 00 00 gives 0xBB80, 48000. The caller keeps
// `at + width` inside the string.
uint32_t le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

Wav readWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav wav;
  wav.fileSize = bytes.size();
  // A file too short or laid out otherwise comes back with only fileSize set, and expectBeep then
  // fails on its zero format.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0) {
    return wav;
  }
  wav.riffSize = le(bytes, 4, 4);
  wav.format = static_cast<uint16_t>(le(bytes, 20, 2));
  wav.channels = static_cast<uint16_t>(le(bytes, 22, 2));
  wav.rate = le(bytes, 24, 4);
  wav.bits = static_cast<uint16_t>(le(bytes, 34, 2));
  wav.dataSize = le(bytes, 40, 4);
  // The size field may claim more than the file holds, so the smaller of the two bounds the copy.
  wav.samples.resize(std::min<size_t>(wav.dataSize, bytes.size() - 44) / 2);
  std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
  return wav;
}

class SoundOutputTest : public ::testing::Test {
 protected:
  std::string path = (std::filesystem::temp_directory_path() /
                      ("varnolt_sound_" + std::to_string(getpid()) + ".wav"))
                         .string();
  void TearDown() override { std::filesystem::remove(path); }
};

// The error beep through the player into a WAV file, with rests after it so
// that all of the beep is written before the player closes.
void playBeep(const SoundOptions& options, std::vector<std::string>* notices) {
  std::string error;
  auto player = makeTonePlayer(
      options, [&](std::string_view text) { notices->emplace_back(text); }, &error);
  // ASSERT leaves only this helper; the caller still goes on to read the file.
  ASSERT_NE(player, nullptr) << error;
  player->playMusic("O4d8");
  player->playMusic("P8");
  player->playMusic("P8");
}

void expectBeep(const Wav& wav) {
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 48000u);
  EXPECT_EQ(wav.bits, 16);
  // RIFF's size leaves out its own first 8 bytes: 44 of header less 8 is 36.
  EXPECT_EQ(wav.riffSize, wav.dataSize + 36);
  const std::vector<SampleRun> runs = sampleRuns(wav.samples);
  // Silence before the beep only if the file had begun when the beep came.
  const size_t at = !runs.empty() && runs[0].tone ? 0 : 1;
  // Tone then silence is two runs with `at` 0; silence, tone, silence is three with `at` 1. No
  // runs at all fail here, before any is indexed.
  ASSERT_EQ(runs.size(), at + 2);
  EXPECT_TRUE(runs[at].tone);
  EXPECT_EQ(runs[at].frames, 87u * kStepFrames);
  EXPECT_GE(runs[at + 1].frames, 12u * kStepFrames);
  const auto beep = std::span<const int16_t>(wav.samples).subspan(runs[at].start, runs[at].frames);
  EXPECT_NEAR(zeroCrossingHz(beep), 1175, 1.0);
}

TEST_F(SoundOutputTest, WavFileHoldsTheBeepWithAValidHeader) {
  std::vector<std::string> notices;
  playBeep({SoundMode::kWav, path}, &notices);
  const Wav wav = readWav(path);
  EXPECT_EQ(wav.fileSize, wav.dataSize + 44u);
  expectBeep(wav);
  EXPECT_TRUE(notices.empty());
}

TEST_F(SoundOutputTest, WavHeaderIsValidEvenWhenTheProgramIsKilled) {
  // The child's failed checks stay in its own copy of the test state, so the parent judges by the
  // file alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::string> notices;
    playBeep({SoundMode::kWav, path}, &notices);  // the player is never destroyed here...
    raise(SIGKILL);                               // ...as on a hard kill
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const Wav wav = readWav(path);
  // The sizes lag the data by at most the chunk being written when killed.
  EXPECT_LE(wav.dataSize + 44u, wav.fileSize);
  EXPECT_LE(wav.fileSize - 44u - wav.dataSize, 2u * 960u);
  expectBeep(wav);
}

TEST_F(SoundOutputTest, WavFileThatCannotBeCreatedIsAnError) {
  std::string error;
  auto player = makeTonePlayer(
      {SoundMode::kWav, "/nonexistent/dir/x.wav"}, [](std::string_view) {}, &error);
  EXPECT_EQ(player, nullptr);
  EXPECT_NE(error.find("/nonexistent/dir/x.wav"), std::string::npos) << error;
}

TEST_F(SoundOutputTest, MissingServerGivesOneNoticeAndSilentTiming) {
  const char* saved = std::getenv("PULSE_SERVER");
  // Copied before setenv, which may invalidate the pointer getenv gave; afterwards `saved` only
  // tells whether the variable was set.
  const std::string old = saved ? saved : "";
  setenv("PULSE_SERVER", ("unix:" + path + ".nosuchsocket").c_str(), 1);
  std::vector<std::string> notices;
  std::string error;
  {
    // Default options choose the device. The block destroys the player before the environment is
    // put back.
    auto player = makeTonePlayer(
        {}, [&](std::string_view text) { notices.emplace_back(text); }, &error);
    ASSERT_NE(player, nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (const char* music : {"T255L16", "A", "A", "A"}) player->playMusic(music);
    // The first note (22 steps) and all but a tick of the second's tone (20
    // steps) have been heard on the steady clock before the last returns.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
  }
  if (saved) {
    setenv("PULSE_SERVER", old.c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
  // A missing device is tried again on every play, yet the four calls together must give one line.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Sound is off: ", 0), 0u) << notices[0];
}

}  // namespace
}  // namespace varnolt
