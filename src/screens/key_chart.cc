#include "screens/guide.h"

namespace varnolt {
namespace {

constexpr int kLastLetterRow = 26;
constexpr int kLastDigitRow = 36;
constexpr std::size_t kPatternWidth = 15;

// One entry: a blank, the key, a blank, the pattern, then blanks up to the
// pattern width; the zone advance after it skips into the next free zone.
void printEntry(Console& console, const MorseRow& row) {
  console.printItem(" ", Ending::kStay);
  console.printItem(row.key, Ending::kStay);
  console.printItem(" ", Ending::kStay);
  console.printItem(row.pattern, Ending::kStay);
  for (std::size_t n = row.pattern.size(); n < kPatternWidth; ++n)
    console.printItem(" ", Ending::kStay);
  console.printItem("", Ending::kNextZone);
}

}  // namespace

Next showKeyChart(Program& program) {
  Console& console = program.console;
  console.setColour(Colour::kLightCyan);
  console.clearScreen();
  console.printItem("", Ending::kEndLine);
  console.printItem(
      " Call Idents are entered to VARNOLT using their letters/numbers in UPPER CASE:",
      Ending::kEndLine);
  console.printItem("", Ending::kEndLine);
  console.setColour(Colour::kBrightWhite);
  // The last two rows, "=" and "+", are explained in the text instead.
  for (int i = 1; i <= program.table.rowCount - 2; ++i) {
    printEntry(console, program.table.row(i));
    if (i == kLastLetterRow) {
      console.printItem(" = _______ (long dash or DAID)", Ending::kEndLine);
      console.printItem("", Ending::kEndLine);
    }
    if (i == kLastDigitRow) {
      console.printItem("", Ending::kEndLine);
      console.printItem("", Ending::kEndLine);
      console.printItem(
          " A space may be used to show a longer gap between characters - e.g. LUT E.",
          Ending::kEndLine);
      console.setColour(Colour::kLightCyan);
      console.printItem(
          " To represent unusual characters, join together any of the above using a '+'",
          Ending::kEndLine);
      console.printItem("  e.g.   _ ___ _ ___   would be described as A+A or R+T, etc.",
                        Ending::kStay);
    }
  }
  for (int i = 0; i < 5; ++i) console.printItem("", Ending::kNextZone);
  return Next::kPrompt;
}

}  // namespace varnolt
