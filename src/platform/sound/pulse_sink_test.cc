// Run by tests/scripts/pulse_sink_test.sh, which starts a private sound server,
// records its null sink's monitor into VARNOLT_PULSE_RECORDING and runs this.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_output.h"
#include "sample_probe.h"

namespace varnolt {
namespace {

std::vector<int16_t> readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

TEST(PulseDeviceTest, ErrorBeepIsHeardAtItsPitchAndLength) {
  const char* recording = std::getenv("VARNOLT_PULSE_RECORDING");
  if (!recording) GTEST_SKIP() << "needs the sound server of tests/scripts/pulse_sink_test.sh";

  std::vector<std::string> notices;
  std::string error;
  {
    auto player = makeTonePlayer(
        {}, [&](std::string_view text) { notices.emplace_back(text); }, &error);
    ASSERT_NE(player, nullptr) << error;
    // As in the program, the stream has been running in silence for a while
    // before the first sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    player->playMusic("O4d8");
    player->playMusic("P8");
    player->playMusic("P8");
  }
  EXPECT_TRUE(notices.empty()) << notices.front();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the recording catch up

  const std::vector<int16_t> samples = readRaw(recording);
  // Align on the first sound heard; the edges fade over 1 ms, so measure
  // between the points where the tone passes a tenth of its level.
  const std::vector<SampleRun> runs = sampleRuns(samples, 1000);
  size_t first = 0;
  while (first < runs.size() && !runs[first].tone) ++first;
  ASSERT_LT(first, runs.size()) << "nothing was heard in " << samples.size() << " samples";
  const size_t start = runs[first].start;
  size_t end = start;
  for (const SampleRun& run : runs) {
    // Inside a tone the square wave crosses zero: bridge gaps shorter than 1 ms.
    if (run.tone && run.start >= start && run.start - end < 48) end = run.start + run.frames;
  }
  const double ms = (end - start) / 48.0;
  const double hz = zeroCrossingHz(std::span<const int16_t>(samples).subspan(start, end - start));
  std::cout << "heard a tone of " << ms << " ms at " << hz << " Hz\n";
  // The fade-in and fade-out each lose about 0.6 ms below a tenth of the level.
  EXPECT_NEAR(ms, 217.5, 2.0);
  EXPECT_NEAR(hz, 1175.0, 2.0);
}

}  // namespace
}  // namespace varnolt
