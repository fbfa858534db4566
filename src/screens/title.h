// The title screen with its demonstration and the introduction.
#pragma once

#include <string_view>

#include "screens/program.h"

namespace varnolt {

// Title, demonstration and introduction; then the help screen.
Next showTitle(Program& program);
// Converts `ident`; the demonstration's goes on to the introduction, typed
// or on the title.
Next convertOrIntroduce(Program& program, std::string_view ident);

}  // namespace varnolt
