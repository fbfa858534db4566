// The whole command loop on random lines: start-up, then every line of the
// input typed at the prompt, until the keys run out or the program ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "driver/driver.h"
#include "fakes.h"
#include "platform/sound/music.h"
#include "screen_checks.h"
#include "session.h"

namespace {

using varnolt::Screen;
using varnolt::testing::FakeClock;
using varnolt::testing::kScriptEnded;
using varnolt::testing::ScriptedTerminal;

using varnolt::fuzzing::check;
using varnolt::fuzzing::CheckingTerminal;
using varnolt::fuzzing::checkScreen;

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
