// The wait that ends the title's introduction and the help screen.
#pragma once

#include "screens/program.h"

namespace varnolt {

// "Press any key" on row 24 (which scrolls the screen up a row), then one key.
void waitAnyKey(Program& program);

}  // namespace varnolt
