/*
 * Tests the typed line against an ordered table of rules and runs the first that matches. The line
 * stays in `program.commandLine`, where both the tests and the handlers read it, and each handler
 * returns the step the prompt loop takes next. A line no other rule claims reaches the last one
 * and is converted as an ident.
 */
#include "driver/dispatch.h"

#include <cmath>
#include <string_view>

#include "console/numeric_value.h"
#include "screens/guide.h"
#include "screens/playback.h"
#include "screens/title.h"

namespace varnolt {
namespace {

// The whole line must match, case included, so "Help" passes over the help rule and ends up in the
// conversion.
bool isLine(const Program& p, std::string_view word) { return p.commandLine == word; }
bool startsWith(const Program& p, char first) {
  return !p.commandLine.empty() && p.commandLine[0] == first;
}

// The speed command: a lower-case "s" and a number that is not 0 when held in
// single precision. "s", "sx" and "s0" fall through to the conversion.
float speedValue(const Program& p) {
  return static_cast<float>(numericValue(std::string_view(p.commandLine).substr(1)));
}
// The first test must stay in front: speedValue drops the first character, and `substr(1)` throws
// on an empty line.
bool isSpeedCommand(const Program& p) { return startsWith(p, 's') && speedValue(p) != 0.0f; }

constexpr std::string_view kFarewellLine = "  Thanks for using VARNOLT!";

Next sayFarewell(Program& program) {
  Console& console = program.console;
  console.printItem(kFarewellLine, Ending::kEndLine);
  // A monotonic wait: the time of day would jump back at midnight.
  console.waitSeconds(1.5);
  return Next::kExit;
}

Next clearCommand(Program& p) {
  p.console.clearScreen();
  return Next::kPrompt;
}
Next emptyLine(Program&) { return Next::kRead; }
Next speedCommand(Program& p) { return changeSpeed(p, speedValue(p)); }
Next convertCommand(Program& p) { return convertOrIntroduce(p, p.commandLine); }

// Both members are plain function pointers, so named functions and lambdas without captures fit
// the same constexpr table. Exact words must stand before a prefix rule that would also take them:
// "quiz" shows the tutorial only because its rule comes before the one for 'q', which gets "q1".
struct DispatchRule {
  bool (*matches)(const Program&);
  Next (*run)(Program&);
};

// The order decides: the first rule that matches runs.
// clang-format off
constexpr DispatchRule kDispatchTable[] = {
  {[](const Program& p) { return isLine(p, "start"); },                    showTitle},
  {[](const Program& p) { return isLine(p, "end") || isLine(p, "stop"); }, sayFarewell},
  {[](const Program& p) { return isLine(p, ""); },                         emptyLine},
  {[](const Program& p) { return startsWith(p, '+') || startsWith(p, '-'); }, playMorse},
  {[](const Program& p) { return isLine(p, "quiz"); },                     showTutorial},
  {[](const Program& p) { return isLine(p, "t+") || isLine(p, "t-"); },    changeOctave},
  {[](const Program& p) { return isLine(p, "help-"); },                    showReverseHelp},
  {[](const Program& p) { return isLine(p, "help"); },                     showHelp},
  {[](const Program& p) { return isLine(p, "sound"); },                    showSoundScreen},
  {isSpeedCommand,                                                          speedCommand},
  {[](const Program& p) { return startsWith(p, 'q'); },                    runQuiz},
  {[](const Program& p) { return startsWith(p, 'a'); },                    runQuiz},
  {[](const Program& p) { return isLine(p, "clear"); },                    clearCommand},
  {[](const Program& p) { return isLine(p, "key"); },                      showKeyChart},
  {[](const Program&) { return true; },                                     convertCommand},
};
// clang-format on

}  // namespace

Next dispatchCommand(Program& program) {
  for (const DispatchRule& rule : kDispatchTable)
    if (rule.matches(program)) return rule.run(program);
  // Not reached while the table ends in a rule that matches everything.
  return Next::kPrompt;
}

}  // namespace varnolt
