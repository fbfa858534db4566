/*
 * Fills the screen with fixed advice on working from a heard negative back to its possible
 * positives, then returns to the prompt without waiting for a key. The text, colours and start
 * positions sit in a table that printLines() prints. Showing the screen also sets
 * program.flags.reverseHelpSeen, which runQuiz() checks before it asks q6, q7 or q8.
 */
#include "console/print_table.h"
#include "screens/guide.h"

namespace varnolt {
namespace {

// clang-format off
constexpr PrintLine kReverseHelpLines[] = {
  {Colour::kBrightWhite,         Start::kHere,  "      You can also use VARNOLT backwards - to input an 'as heard' neg."},
  {kColourInForce,               Start::kHere,  "      and find the equivalent positive.  This is a bit more difficult."},
  {kColourInForce,               Start::kHere,  ""},
  {kColourInForce,               Start::kHere,  ""},
  {Colour::kLightCyan,           Start::kHere,  " Listen VERY CAREFULLY to be sure you have heard the suspect neg. accurately."},
  {kColourInForce,               Start::kHere,  " When selecting the character(s) to enter, remember '=' means a DAID (if any)."},
  {kColourInForce,               Start::kHere,  " (See 'key' if you need other special characters to represent what you heard)"},
  {kColourInForce,               Start::kHere,  ""},
  {kColourInForce,               Start::kZone2, "If you heard a long dash, and used a '=',"},
  {Colour::kBrightWhiteBlinking, Start::kHere,  " ! ", Ending::kStay},
  {Colour::kBrightWhite,         Start::kHere,  "  an INITIAL DASH and/or a FINAL DASH shown in the result COULD BE A DOT   ", Ending::kStay},
  {Colour::kBrightWhiteBlinking, Start::kHere,  "!"},
  {Colour::kLightCyan,           Start::kZone2, "This gives a choice of up to four possible positives."},
  {Colour::kYellow,              Start::kHere,  ""},
  {kColourInForce,               Start::kZone2, "Try it now with FA=  It gives  D or S,  then R,  then T or E"},
  {kColourInForce,               Start::kZone2, "i.e. DRT or DRE or SRT or SRE are the possible positives."},
  {kColourInForce,               Start::kZone2, "Try entering each to VARNOLT as positives.   You'll see that"},
  {kColourInForce,               Start::kZone2, "the negatives of all four could sound like FA with a long dash."},
  {Colour::kLightCyan,           Start::kHere,  ""},
  {kColourInForce,               Start::kHere,  " Finally check your records for an NDB around that freq. with a matching call."},
  {kColourInForce,               Start::kZone2, "If you find one, you have probably succeeded!"},
  {kColourInForce,               Start::kHere,  ""},
  {kColourInForce,               Start::kHere,  ""},
  {Colour::kWhite,               Start::kZone2, "Try the quiz from question 6 onwards (enter q6)"},
};
// clang-format on

}  // namespace

Next showReverseHelp(Program& program) {
  program.console.setColour(Colour::kBrightWhite);
  program.console.clearScreen();
  // The three rows of the INITIAL DASH warning make one screen line: the first two end in kStay,
  // so only the exclamation marks at its ends blink.
  printLines(program.console, kReverseHelpLines);
  // Without this, runQuiz() would answer q6 with this screen every time. As it is, the first q6 of
  // a run may bring up the advice, and entering q6 again prints the question.
  program.flags.reverseHelpSeen = true;
  return Next::kPrompt;
}

}  // namespace varnolt
