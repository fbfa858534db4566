// How fast the renderer makes samples, for the tones the program plays most
// (A in octave 4, summed harmonics) and low tones (PolyBLEP), in the chunks
// the render thread uses.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sound/music.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

void renderTone(benchmark::State& state, const char* music) {
  ToneState tone;
  Timeline timeline;
  queueSounds(timeline, *parseMusic(music, tone), 0);
  std::vector<int16_t> chunk(240);  // 5 ms
  uint64_t at = 0;
  for (auto _ : state) {
    renderTimeline(timeline, at, chunk);
    benchmark::DoNotOptimize(chunk.data());
    at = (at + chunk.size()) % (timeline.end - chunk.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
}

void BM_RenderA4(benchmark::State& state) { renderTone(state, "T32O4L1A"); }
void BM_RenderA6(benchmark::State& state) { renderTone(state, "T32O6L1A"); }
void BM_RenderA1(benchmark::State& state) { renderTone(state, "T32O1L1A"); }
void BM_RenderSilence(benchmark::State& state) { renderTone(state, "T32P1"); }

BENCHMARK(BM_RenderA4);
BENCHMARK(BM_RenderA6);
BENCHMARK(BM_RenderA1);
BENCHMARK(BM_RenderSilence);

}  // namespace
}  // namespace varnolt
