/*
 * Puts up the quiz's opening page from a table and returns to the prompt without asking a question
 * itself.
 */
#include "console/print_table.h"
#include "screens/guide.h"

namespace varnolt {
namespace {

// The heading keeps the colour in force: yellow after the help screen's key
// wait, bright white after a typed "quiz".
// clang-format off
constexpr PrintLine kTutorialLines[] = {
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kZone3, "    TUTORIAL"},
  {Colour::kLightCyan, Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  "   This is a quiz to help you to understand negatives and to use VARNOLT."},
  {kColourInForce,     Start::kZone2, "Please spend a while going carefully through it."},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  "   The questions are fairly easy at the start and get more difficult."},
  {kColourInForce,     Start::kZone2, "     Several are based on real examples."},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  "   Questions from 6 onwards deal with the more difficult 'backwards' cases"},
  {kColourInForce,     Start::kHere,  "   where you have heard a suspected negative and want to know the positive."},
  {Colour::kYellow,    Start::kHere,  ""},
  {kColourInForce,     Start::kZone2, "      Enter 'q1' for question 1,"},
  {kColourInForce,     Start::kZone2, "            'q2' for question 2,"},
  {kColourInForce,     Start::kZone3, "    - - etc."},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kZone2, "             'a' for answers"},
  {kColourInForce,     Start::kHere,  ""},
};
// clang-format on

}  // namespace

Next showTutorial(Program& program) {
  // Set on each showing and not cleared here, so a second visit leaves it as it was.
  program.flags.tutorialSeen = true;
  program.console.clearScreen();
  // An entry with kColourInForce takes the colour left by the one before it, so the light cyan of
  // the fifth entry lasts until the yellow near the end. No later entry changes the yellow.
  printLines(program.console, kTutorialLines);
  // There is no key wait here: 'q1' or 'a' is left to be typed at the prompt.
  return Next::kPrompt;
}

}  // namespace varnolt
