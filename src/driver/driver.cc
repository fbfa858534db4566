/*
 * Shows the title, then reads and dispatches one line after another until a step returns kExit.
 * The steps share one Program, which carries the typed line from the read to the dispatch.
 */
#include "driver/driver.h"

#include <string_view>

#include "console/presenting_tone_player.h"
#include "driver/dispatch.h"
#include "screens/title.h"

namespace varnolt {
namespace {

constexpr std::string_view kPromptLine =
    "Enter  NDB IDENT, '+', '-', 'help', 'key', 'quiz' ('q1','q2',..'a') or 'end':";
constexpr std::string_view kErrorBeep = "O4d8";

Next startUp(Program& program) {
  Console& console = program.console;
  console.seedRandom(console.timeOfDay());
  program.flags.reverseHelpSeen = false;
  program.errorBeep = kErrorBeep;
  return showTitle(program);
}

void showPrompt(Program& program) {
  program.console.setColour(Colour::kWhite);
  program.console.printItem(kPromptLine, Ending::kEndLine);
}

void readCommand(Program& program) {
  program.console.setColour(Colour::kBrightWhite);
  program.commandLine = program.console.readLine();
}

}  // namespace

int runProgram(Console& console, TonePlayer& tone) {
  // Declared before `program`, which is given it, and so destroyed after it.
  PresentingTonePlayer presentingTone(console, tone);
  Program program(console, presentingTone);
  Next next = startUp(program);
  while (next != Next::kExit) {
    // After an empty line `next` is kRead, and the loop reads again without repeating the prompt.
    if (next == Next::kPrompt) showPrompt(program);
    readCommand(program);
    next = dispatchCommand(program);
  }
  return 0;
}

}  // namespace varnolt
