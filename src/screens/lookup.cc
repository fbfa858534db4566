#include "screens/lookup.h"

namespace varnolt {

std::string unknownCharacterMessage(char ch) {
  return std::string(kUnknownCharacterBefore) + ch + std::string(kUnknownCharacterAfter);
}

Next refuseCharacter(Program& program, char ch) {
  program.console.printItem(unknownCharacterMessage(ch), Ending::kEndLine);
  program.tone.playMusic(program.errorBeep);
  return Next::kPrompt;
}

}  // namespace varnolt
