// Converting a typed ident into the run's conversion state and printing its
// keying display.
#pragma once

#include <string_view>

#include "morse/keying_display.h"
#include "screens/program.h"

namespace varnolt {

// The colour a row of the keying display is shown in.
Colour colourOf(DisplayLine line);

// Converts `ident` and prints its display; a character the table lacks gets
// its message and the error beep instead. Next::kIntroduction after the
// demonstration's short form.
Next convertIdent(Program& program, std::string_view ident);

}  // namespace varnolt
