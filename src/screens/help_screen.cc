/*
 * Clears the screen, prints a fixed table of coloured lines through printLines() and waits for a
 * key. The table holds the wording, colours and line endings, so the text can change without
 * touching the function. While program.flags.tutorialSeen is false the key leads on to
 * showTutorial(), whose result is passed back to the caller; otherwise control goes to the prompt.
 */
#include "console/print_table.h"
#include "screens/any_key.h"
#include "screens/guide.h"

#ifndef VARNOLT_CONTACT_ADDRESS
// Used only when the build defines no address of its own. A replacement must be a quoted string
// literal, since kContactLine joins it to the literals on either side.
#define VARNOLT_CONTACT_ADDRESS "comments@varnolt.example.org"
#endif

namespace varnolt {
namespace {

// Joined at compile time, so the view points at static storage and can stand in the constexpr
// table below.
constexpr std::string_view kContactLine = " (" VARNOLT_CONTACT_ADDRESS ")";

// clang-format off
constexpr PrintLine kHelpLines[] = {
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kBrightWhite, Start::kHere,  " To use VARNOLT:"},
  {Colour::kLightCyan,   Start::kHere,  " Enter the normal (positive) call character(s) in upper case. E.g. X"},
  {kColourInForce,       Start::kHere,  " The program then displays this in Morse characters, and on the next line"},
  {kColourInForce,       Start::kHere,  " (in yellow) it lines up the equivalent in negative form. ( X becomes S )"},
  {kColourInForce,       Start::kHere,  " If you heard an extra-long dash (a 'tail' or DAID) between call repeats,"},
  {kColourInForce,       Start::kHere,  " add a '=' as a suffix to represent the dash.   E.g. X=  "},
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kYellow,      Start::kHere,  "   The program shows  ",  Ending::kStay},
  {Colour::kBrightWhite, Start::kHere,  "'    ?    ' ",           Ending::kStay},
  {Colour::kYellow,      Start::kHere,  " or",                    Ending::kStay},
  {Colour::kBrightWhite, Start::kHere,  "   '____?____'  ",       Ending::kStay},
  {Colour::kYellow,      Start::kHere,  "to represent"},
  {kColourInForce,       Start::kHere,  "       the silence or the DAID between repeats of the call."},
  {kColourInForce,       Start::kHere,  "   The '?' is because the gap length varies a lot from NDB to NDB."},
  {Colour::kBrightWhite, Start::kHere,  ""},
  {kColourInForce,       Start::kHere,  "   Enter '+' or '-' to hear the positive or negative Morse."},
  {kColourInForce,       Start::kHere,  "   Enter 'sound' for more information on the sound commands."},
  {kColourInForce,       Start::kHere,  "   Enter 'key'   to see the Morse characters and how to enter special ones."},
  {kColourInForce,       Start::kHere,  "   Enter 'clear' if you want to clear the screen of previous results."},
  {kColourInForce,       Start::kHere,  "   Enter 'quiz'  to see a tutorial to help get you going!"},
  {kColourInForce,       Start::kHere,  "   Enter 'help'  if you want to see this screen again."},
  {kColourInForce,       Start::kHere,  "   Enter 'help-' for advice on how to use VARNOLT in reverse (neg.=> pos.)."},
  {kColourInForce,       Start::kZone2, "   This is a bit complicated.  Get used to pos.=> neg. first!"},
  {Colour::kLightCyan,   Start::kHere,  ""},
  {kColourInForce,       Start::kHere,  " I'll be pleased to have any comments and suggestions to improve the program."},
  {kColourInForce,       Start::kHere,  kContactLine},
};
// clang-format on

}  // namespace

// The key wait comes before the tutorial so that the help text can be read first. This function
// only reads tutorialSeen and does not set it.
Next showHelp(Program& program) {
  program.console.clearScreen();
  // The table's first row names no colour of its own, so one is chosen here instead of carrying
  // over from the screen before.
  program.console.setColour(Colour::kBrightWhite);
  printLines(program.console, kHelpLines);
  waitAnyKey(program);
  if (!program.flags.tutorialSeen) return showTutorial(program);
  return Next::kPrompt;
}

}  // namespace varnolt
