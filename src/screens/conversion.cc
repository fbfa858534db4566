/*
 * Stores the result of keyingDisplay() in program.conversion, where playMorse() reads it, then
 * prints the rows in the colour of their line.
 */
#include "screens/conversion.h"

#include "screens/lookup.h"

namespace varnolt {

Colour colourOf(DisplayLine line) {
  return line == DisplayLine::kPositive ? Colour::kBrightWhite : Colour::kYellow;
}

Next convertIdent(Program& program, std::string_view ident) {
  const KeyingDisplay display = keyingDisplay(program.table, ident);
  // An abandoned conversion leaves what it built: playback may sound it.
  ConversionState& state = program.conversion;
  state.daid = display.daid;
  state.positiveLine = display.positiveLine;
  if (display.playability) state.playability = *display.playability;
  // The order matters: a refused ident has already replaced daid and positiveLine, but keeps the
  // earlier negativeLine and prints no rows. Playability changes only when the display carries
  // one.
  if (display.unknownAt) return refuseCharacter(program, ident[*display.unknownAt]);
  state.negativeLine = display.negativeLine;

  Console& console = program.console;
  for (const DisplayRow& row : display.rows) {
    console.setColour(colourOf(row.line));
    console.printItem(row.text, Ending::kEndLine);
  }
  if (ident == kDemonstrationString) return Next::kIntroduction;
  console.setColour(Colour::kWhite);
  return Next::kPrompt;
}

}  // namespace varnolt
