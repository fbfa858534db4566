// The title screen with its demonstration, the introduction and the any-key wait.
#pragma once

#include <string_view>

#include "screens/program.h"

namespace varnolt {

// Title, demonstration and introduction; then the help screen.
Next showTitle(Program& program);
// Converts `ident`; the demonstration's goes on to the introduction, typed
// or on the title.
Next convertOrIntroduce(Program& program, std::string_view ident);
// "Press any key" on row 24 (which scrolls the screen up a row), then one key.
void waitAnyKey(Program& program);

}  // namespace varnolt
