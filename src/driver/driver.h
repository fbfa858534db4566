// Start-up, the command prompt, dispatch and the farewell.
#pragma once

#include "console/console.h"
#include "console/seam.h"

namespace varnolt {

// Runs the whole program on the given console and tone player; returns the
// exit status (0 after "end" or "stop").
int runProgram(Console& console, TonePlayer& tone);

}  // namespace varnolt
