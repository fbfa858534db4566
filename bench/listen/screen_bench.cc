// What the listening screen costs beside the listener: the same live-rate
// audio (48 kHz, 50 ms blocks, a keyed tone in noise) through the listener
// alone, and through the screen's own work as --screen does it (the
// waterfall's spectra, the ring of recent audio, ten screens a second turned
// into the model the terminal renders). CPU time by the thread's clock, as a
// share of one core at the audio's own pace.
//   screen_bench SECONDS
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "listen/listener.h"
#include "listen_mode/listen_screen.h"
#include "listen_mode/recent_audio.h"
#include "listen_mode/waterfall.h"
#include "morse/keying.h"
#include "morse/morse_table.h"

namespace {

using namespace varnolt;

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 2400;  // 50 ms, as the screen reads

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<float> keyedAudio(double seconds) {
  const std::string line = keyingLine(builtInMorseTable(), "KRT").line;
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0F, 0.02F);
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const auto unit = static_cast<std::size_t>(std::fmod(t, 8.0) / 0.15);
    const bool on = unit < line.size() && line[unit] == '_';
    samples[i] = noise(random) +
                 (on ? static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 1020 * t)) : 0.0F);
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120;
  const std::vector<float> audio = keyedAudio(seconds);

  // The listener alone in the blocks --listen reads a recording in, for comparison.
  {
    listen::Listener alone(kRate, builtInMorseTable());
    const double from = threadSeconds();
    for (std::size_t at = 0; at < audio.size(); at += 8192)
      alone.feed(std::span<const float>(audio).subspan(at, std::min<std::size_t>(8192, audio.size() - at)));
    alone.finish();
    // Fed 50 ms at a time, asked for what is new twice a second.
    listen::Listener half(kRate, builtInMorseTable());
    const double halfFrom = threadSeconds();
    for (std::size_t at = 0; at < audio.size(); at += kBlock) {
      half.feed(std::span<const float>(audio).subspan(at, std::min(kBlock, audio.size() - at)));
      if (at % 24000 == 0) half.takeNew();
    }
    std::printf("listener in 50 ms blocks, asked twice a second: %.3f s CPU\n",
                threadSeconds() - halfFrom);
    const double took = threadSeconds() - from;
    std::printf("listener in 8192-sample blocks: %.3f s CPU, %.2f%% of one core\n", took,
                100 * took / seconds);
  }
  listen::Listener listener(kRate, builtInMorseTable());
  double start = threadSeconds();
  std::vector<listen::HeardSignal> heard;
  for (std::size_t at = 0; at < audio.size(); at += kBlock) {
    listener.feed(std::span<const float>(audio).subspan(at, std::min(kBlock, audio.size() - at)));
    for (listen::HeardSignal& signal : listener.takeNew()) heard.push_back(std::move(signal));
  }
  const double listening = threadSeconds() - start;

  Waterfall waterfall(kRate, Screen::kCols, kWaterfallRows, 0.25);
  RecentAudio recent(kRate, 90);
  ListenScreenState state;
  state.source = "bench";
  state.live = true;
  for (const listen::HeardSignal& signal : heard) {
    int chosen = 0;
    takeReading(state.panels, chosen, {signal, ""});
  }
  Screen screen;
  std::size_t draws = 0;
  double drawnAt = -1;
  start = threadSeconds();
  for (std::size_t at = 0; at < audio.size(); at += kBlock) {
    const auto block = std::span<const float>(audio).subspan(at, std::min(kBlock, audio.size() - at));
    waterfall.feed(block);
    recent.keep(block);
    state.seconds = static_cast<double>(at + block.size()) / kRate;
    if (state.seconds - drawnAt < 0.1) continue;
    drawnAt = state.seconds;
    state.status = listener.status();
    state.waterfall = waterfall.rows();
    paintLines(listenScreenLines(state), screen);
    ++draws;
  }
  const double drawing = threadSeconds() - start;
  std::printf("%.0f s of audio, %zu signals read, %zu screens\n", seconds, heard.size(), draws);
  std::printf("listener in 50 ms blocks, read as they come: %.3f s CPU, %.2f%% of one core\n", listening, 100 * listening / seconds);
  std::printf("screen:   %.3f s CPU, %.3f%% of one core (%.1f us a screen with its audio)\n",
              drawing, 100 * drawing / seconds, 1e6 * drawing / static_cast<double>(draws));
  return 0;
}
