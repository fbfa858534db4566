// The whole command loop on random lines: start-up, then every line of the
// input typed at the prompt, until the keys run out or the program ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "driver/driver.h"
#include "fakes.h"
#include "platform/console.h"
#include "platform/sound/music.h"
#include "session.h"

namespace {

using varnolt::Screen;
using varnolt::testing::FakeClock;
using varnolt::testing::kScriptEnded;
using varnolt::testing::ScriptedTerminal;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void checkScreen(const Screen& screen) {
  check(screen.row >= 1 && screen.row <= Screen::kWindowRows, "cursor row within 1-24");
  check(screen.col >= 1 && screen.col <= Screen::kCols + 1, "cursor column within 1-81");
  for (int c = 1; c <= Screen::kCols; ++c) {
    const varnolt::Cell& cell = screen.at(Screen::kRows, c);
    check(cell.ch == ' ' && cell.colour == 7, "row 25 never written");
  }
}

class CheckingTerminal final : public varnolt::Terminal {
 public:
  explicit CheckingTerminal(ScriptedTerminal& keys) : keys_(keys) {}
  void present(const Screen& screen) override {
    checkScreen(screen);
    keys_.present(screen);
  }
  std::optional<int> pollKey() override { return keys_.pollKey(); }
  int waitKey() override { return keys_.waitKey(); }

 private:
  ScriptedTerminal& keys_;
};

// Parses every request as the real player would, and ends the run after a
// bounded number of them: a repetition with no key left would never stop.
class CappedTonePlayer final : public varnolt::TonePlayer {
 public:
  static constexpr int kMaxRequests = 4000;
  void playMusic(std::string_view music) override {
    // Only the speed command passes a request outside the language: "T" and what was typed.
    if (!varnolt::parseMusic(music, state_)) check(music.starts_with("T"), "request parses");
    if (++requests_ >= kMaxRequests) throw varnolt::ProgramExit{kScriptEnded};
  }

 private:
  varnolt::ToneState state_;
  int requests_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedTerminal keys;
  CheckingTerminal terminal(keys);
  FakeClock clock;
  CappedTonePlayer tone;
  varnolt::Console console(terminal, clock);
  keys.type(varnolt::testing::kToFirstPrompt);
  // Each "\n" of the input is Enter, so the input is the lines typed at the prompt.
  keys.type(std::string_view(reinterpret_cast<const char*>(data), size));

  try {
    check(varnolt::runProgram(console, tone) == 0, "the program ends with status 0");
  } catch (const varnolt::ProgramExit& exit) {
    check(exit.status == kScriptEnded, "only the script's end stops the run early");
  }
  checkScreen(console.screen());
  return 0;
}
