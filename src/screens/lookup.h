// Looking up one character of an ident, with the message and the error beep
// for a character the table does not hold.
#pragma once

#include <string_view>

#include "screens/program.h"

namespace varnolt {

// The message for a character the table lacks: these two around the character.
constexpr std::string_view kUnknownCharacterBefore = "Character '";
constexpr std::string_view kUnknownCharacterAfter = "' not recognised!  (Please use upper case)";

// The pattern of `ch`; or, when the table lacks it, prints the message, sounds
// the error beep and gives nullptr: the caller abandons its work and control
// goes back to the prompt.
const std::string* lookUpPattern(Program& program, char ch);

}  // namespace varnolt
