/*
 * Shows the opening screen and runs a first conversion through the same path an ident takes.
 * showTitle prints its table and hands the demonstration string to convertOrIntroduce, which
 * passes it to convertIdent and looks at the Next it gets back. One value leads on to the
 * introduction, a key wait and the help screen; the others go straight back to the caller.
 */
#include "screens/title.h"

#include "console/print_table.h"
#include "screens/any_key.h"
#include "screens/conversion.h"
#include "screens/guide.h"

namespace varnolt {
namespace {

// clang-format off
constexpr PrintLine kTitleLines[] = {
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  ""},
  {Colour::kLightCyan, Start::kZone3, "      VUN SIMA"},
  {kColourInForce,     Start::kZone2, "     NEGATIVE KEYING PROGRAM, VARNOLT (V6.1)"},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  "    ", Ending::kStay},
};

// Shown in the colour the demonstration's negative line left in force.
constexpr PrintLine kIntroductionLines[] = {
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kZone2, "This program converts a sequence of Morse characters"},
  {kColourInForce,     Start::kZone2, "into their equivalent reverse or 'negative' form."},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kZone2, "Non-Directional Beacons (NDBs) are sometimes received"},
  {kColourInForce,     Start::kZone2, "in their 'negative' mode due to a transmitter fault."},
  {kColourInForce,     Start::kZone2, "When you would normally hear a tone you hear silence"},
  {kColourInForce,     Start::kZone2, "and vice versa - everything else follows from that."},
  {kColourInForce,     Start::kHere,  ""},
  {Colour::kLightCyan, Start::kZone2, "      Become your own negative keying expert!"},
  {kColourInForce,     Start::kHere,  ""},
  {kColourInForce,     Start::kHere,  ""},
};
// clang-format on

Next showIntroduction(Program& program) {
  printLines(program.console, kIntroductionLines);
  // Holds the introduction until a key is pressed; the help screen comes only after that.
  waitAnyKey(program);
  return showHelp(program);
}

}  // namespace

Next showTitle(Program& program) {
  program.console.clearScreen();
  printLines(program.console, kTitleLines);
  return convertOrIntroduce(program, kDemonstrationString);
}

Next convertOrIntroduce(Program& program, std::string_view ident) {
  const Next next = convertIdent(program, ident);
  // kIntroduction is dealt with here and not passed up: the caller gets showHelp's result in its
  // place. Any other value is returned unchanged.
  return next == Next::kIntroduction ? showIntroduction(program) : next;
}

}  // namespace varnolt
