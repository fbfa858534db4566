// How fast the console model prints and scrolls: a keying display is a few
// dozen items, a screen a few hundred.
#include <benchmark/benchmark.h>

#include "../tests/fakes.h"
#include "console/console.h"
#include "driver/driver.h"

namespace varnolt {
namespace {

// Each iteration prints on the same console, so the cursor moves on and the screen scrolls as the
// run goes: the figure is that of a console in use, not of an empty one.
void BM_PrintItems(benchmark::State& state) {
  testing::ScriptedTerminal terminal;
  testing::FakeClock clock;
  Console console(terminal, clock);
  for (auto _ : state) {
    console.printItem(" ___ _ ___   _ ___ _   ___", Ending::kStay);
    console.printItem("    ?    ", Ending::kNextZone);
  }
  // Two printItem calls an iteration, so the rate is per item.
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_PrintItems);

void BM_ScrollOneRow(benchmark::State& state) {
  testing::ScriptedTerminal terminal;
  testing::FakeClock clock;
  Console console(terminal, clock);
  // Row 24 is the last of the text window, so each ended line has to scroll it; from a higher row
  // the first iterations would only move the cursor.
  console.moveCursor(24, 1);
  for (auto _ : state) console.printItem("", Ending::kEndLine);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollOneRow);

// The console and its fakes are built anew inside the loop, because a run uses up the typed keys
// and leaves its output on the screen.
void BM_StartUpToFirstPrompt(benchmark::State& state) {
  for (auto _ : state) {
    testing::ScriptedTerminal terminal;
    testing::FakeClock clock;
    testing::RecordingTonePlayer tone;
    Console console(terminal, clock);
    terminal.type("  KRT\n");
    try {
      runProgram(console, tone);
    } catch (const ProgramExit&) {
    }
    benchmark::DoNotOptimize(console.screen());
  }
}
BENCHMARK(BM_StartUpToFirstPrompt);

}  // namespace
}  // namespace varnolt
