// How fast the renderer makes samples, in the chunks the render thread uses:
// the playback note (A in octave 4) and a high and a low A, whose periods are
// short; B in octave 4 and C in octave 2, whose periods are long (a whole
// second at most); a dot and a dash as playback sounds them, edges and gaps
// included; silence. `per_sound_s` is the CPU time per second of sound, so
// 300us is 0.03% of a core while it sounds.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sound/music.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

void BM_Render(benchmark::State& state, const char* music) {
  ToneState tone;
  Timeline timeline;
  queueSounds(timeline, *parseMusic(music, tone), 0);
  std::vector<int16_t> chunk(240);  // 5 ms
  ToneTable table;
  uint64_t at = 0;
  for (auto _ : state) {
    renderTimeline(timeline, at, chunk, table);
    benchmark::DoNotOptimize(chunk.data());
    at = (at + chunk.size()) % (timeline.end - chunk.size());
  }
  const auto frames = static_cast<double>(state.iterations() * chunk.size());
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_sound_s"] = benchmark::Counter(
      frames / kSampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Long legato tones (7.5 s each), so nearly every chunk is inside a tone.
BENCHMARK_CAPTURE(BM_Render, A4_1760Hz, "T32O4MLL1A");
BENCHMARK_CAPTURE(BM_Render, A6_7040Hz, "T32O6MLL1A");
BENCHMARK_CAPTURE(BM_Render, A1_220Hz, "T32O1MLL1A");
BENCHMARK_CAPTURE(BM_Render, A0_110Hz, "T32O0MLL1A");
BENCHMARK_CAPTURE(BM_Render, B4_1976Hz, "T32O4MLL1B");
BENCHMARK_CAPTURE(BM_Render, C2_262Hz, "T32O2MLL1C");
// A dot, an element gap, a dash and a character gap at the first play's tempo.
BENCHMARK_CAPTURE(BM_Render, DotDashA4, "T150O4MNL9AP19L4AP3");
BENCHMARK_CAPTURE(BM_Render, Silence, "T32P1");

}  // namespace
}  // namespace varnolt
