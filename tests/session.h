// A whole program run through the fakes: type a script, run until the script
// is used up (or the program ends), then look at the screen and the sound.
#pragma once

#include <string>

#include "console/console.h"
#include "fakes.h"

namespace varnolt::testing {

struct Session {
  ScriptedTerminal terminal;
  FakeClock clock;
  RecordingTonePlayer tone;
  Console console{terminal, clock};
  int status = 0;

  explicit Session(double timeOfDay = 43200.0) : clock(timeOfDay) {}

  // Runs the program from start-up; returns the exit status, or kScriptEnded
  // when it was waiting for a key the script did not have.
  int run();
  std::string dump() const { return console.screen().dump(); }
};

// The two key presses that take a fresh start to its first prompt.
constexpr std::string_view kToFirstPrompt = "  ";

// Compares `actual` with tests/golden/<name>.txt; with VARNOLT_UPDATE_GOLDEN=1
// in the environment, writes the file instead.
void expectGolden(const std::string& name, const std::string& actual);

}  // namespace varnolt::testing
