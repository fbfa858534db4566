/*
 * Clears the screen and lists the sound commands from a fixed table, then returns to the prompt.
 * Nothing is played here: playMorse(), changeOctave() and changeSpeed() do the work the text
 * describes. The stop hint is the constant from playback.h that playMorse() prints at the first
 * playback, so both places show the same words.
 */
#include "console/print_table.h"
#include "screens/guide.h"
#include "screens/playback.h"

namespace varnolt {
namespace {

// clang-format off
constexpr PrintLine kSoundLines[] = {
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kBrightWhite, Start::kHere,  " VARNOLT  Sound Commands"},
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kLightCyan,   Start::kHere,  " At any time you can hear the Morse shown on the screen."},
  {Colour::kBrightWhite, Start::kHere,  "      Enter  +   to hear the normal (positive) call"},
  {kColourInForce,       Start::kHere,  "      Enter  -   to hear the equivalent negative ident"},
  {kColourInForce,       Start::kZone2, kStopHint},
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kLightCyan,   Start::kHere,  " To change to a higher or lower tone (audio frequency):"},
  {Colour::kBrightWhite, Start::kHere,  "      Enter  t+  or  t-   (you can do this several times)"},
  {Colour::kLightCyan,   Start::kHere,  ""},
  {kColourInForce,       Start::kHere,  " To change the speed of the Morse:"},
  {Colour::kBrightWhite, Start::kHere,  "      Enter from  s50 (very slow)  through  s150 (normal)  to  s250 (fast)"},
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kLightCyan,   Start::kHere,  " Morse Practice:", Ending::kStay},
  {Colour::kBrightWhite, Start::kHere,  "   Long sequences - e.g. CQ CQ CQ DE (your callsign) -"},
  {kColourInForce,       Start::kHere,  "      can be entered and VARNOLT could also be used for Morse practice."},
  {kColourInForce,       Start::kHere,  ""},
  {Colour::kWhite,       Start::kHere,  "   When running this program on some PCs, the special character + and - "},
  {kColourInForce,       Start::kHere,  "   may not be the usual keys.   If this applies to you, just press the "},
  {kColourInForce,       Start::kHere,  "   special character keys in succession (no need to press enter) until"},
  {kColourInForce,       Start::kHere,  "   you find the keys that show as  +  and  -"},
  {kColourInForce,       Start::kHere,  ""},
};
// clang-format on

}  // namespace

// The speeds offered, 50 to 250, lie within the 32 to 255 that changeSpeed() accepts; keep the
// text in step if those limits move.
Next showSoundScreen(Program& program) {
  program.console.clearScreen();
  // No colour is set beforehand: the first row is blank and the second brings its own, so no text
  // appears in a leftover colour.
  printLines(program.console, kSoundLines);
  return Next::kPrompt;
}

}  // namespace varnolt
