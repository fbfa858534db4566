#include "driver/driver.h"

#include "console/presenting_tone_player.h"
#include "morse/morse_table.h"
#include "screens/title.h"

namespace varnolt {

Next startUp(Program& program) {
  Console& console = program.console;
  console.seedRandom(console.timeOfDay());
  program.flags.reverseHelpSeen = kFalse;
  program.errorBeep = kErrorBeep;
  program.table = readMorseTable();
  return showTitle(program);
}

void showPrompt(Program& program) {
  program.console.setColour(7);
  program.console.printItem(kPromptLine, Ending::kEndLine);
}

void readCommand(Program& program) {
  program.console.setColour(15);
  program.commandLine = program.console.readLine();
}

int runProgram(Console& console, TonePlayer& tone) {
  PresentingTonePlayer presentingTone(console, tone);
  Program program(console, presentingTone);
  Next next = startUp(program);
  while (next != Next::kExit) {
    if (next == Next::kPrompt) showPrompt(program);
    readCommand(program);
    next = dispatchCommand(program);
  }
  return 0;
}

Next sayFarewell(Program& program) {
  Console& console = program.console;
  console.printItem(kFarewellLine, Ending::kEndLine);
  // A monotonic wait: the time of day would jump back at midnight.
  console.waitSeconds(1.5);
  return Next::kExit;
}

}  // namespace varnolt
