/*
 * Sets the character between the two fixed halves of the message; refuseCharacter() also prints
 * it.
 */
#include "screens/lookup.h"

namespace varnolt {

std::string unknownCharacterMessage(std::string_view character) {
  return std::string(kUnknownCharacterBefore) + std::string(character) +
         std::string(kUnknownCharacterAfter);
}

Next refuseCharacter(Program& program, char ch) {
  // The length is given because a lone char has no terminator.
  program.console.printItem(unknownCharacterMessage(std::string_view(&ch, 1)), Ending::kEndLine);
  program.tone.playMusic(program.errorBeep);
  return Next::kPrompt;
}

}  // namespace varnolt
