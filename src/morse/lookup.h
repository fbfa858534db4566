// Looking up one character of an ident, with the message and the error beep
// for a character the table does not hold.
#pragma once

#include "driver/program.h"

namespace varnolt {

// The pattern of `ch`; or, when the table lacks it, prints the message, sounds
// the error beep and gives nullptr: the caller abandons its work and control
// goes back to the prompt.
const std::string* lookUpPattern(Program& program, char ch);

}  // namespace varnolt
