#include "screens/lookup.h"

namespace varnolt {

const std::string* lookUpPattern(Program& program, char ch) {
  if (const std::string* pattern = findPattern(program.table, std::string_view(&ch, 1)))
    return pattern;
  Console& console = program.console;
  console.printItem(kUnknownCharacterBefore, Ending::kStay);
  console.printItem(std::string_view(&ch, 1), Ending::kStay);
  console.printItem(kUnknownCharacterAfter, Ending::kEndLine);
  program.tone.playMusic(program.errorBeep);
  return nullptr;
}

}  // namespace varnolt
