// The message and the error beep for a character the table does not hold.
#pragma once

#include <string>
#include <string_view>

#include "screens/program.h"

namespace varnolt {

// The message for a character the table lacks: these two around the character.
constexpr std::string_view kUnknownCharacterBefore = "Character '";
constexpr std::string_view kUnknownCharacterAfter = "' not recognised!  (Please use upper case)";

// `character` is written as it stands: one byte at the prompt, a whole UTF-8
// character from the command line.
std::string unknownCharacterMessage(std::string_view character);

// Prints the message for `ch` and sounds the error beep: the conversion is
// abandoned and control goes back to the prompt.
Next refuseCharacter(Program& program, char ch);

}  // namespace varnolt
