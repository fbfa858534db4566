// The title screen with its demonstration, the introduction and the any-key wait.
#pragma once

#include "screens/program.h"

namespace varnolt {

// Title, demonstration and introduction; then the help screen.
Next showTitle(Program& program);
// What follows the demonstration's keying lines, wherever it was converted.
Next showIntroduction(Program& program);
// "Press any key" on row 24 (which scrolls the screen up a row), then one key.
void waitAnyKey(Program& program);

}  // namespace varnolt
