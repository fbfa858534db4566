// Start-up, the command prompt, dispatch and the farewell.
#pragma once

#include "screens/program.h"

namespace varnolt {

constexpr std::string_view kPromptLine =
    "Enter  NDB IDENT, '+', '-', 'help', 'key', 'quiz' ('q1','q2',..'a') or 'end':";
constexpr std::string_view kFarewellLine = "  Thanks for using VARNOLT!";
constexpr std::string_view kErrorBeep = "O4d8";

// Runs the whole program on the given console and tone player; returns the
// exit status (0 after "end" or "stop").
int runProgram(Console& console, TonePlayer& tone);

// The pieces, for tests that start part-way.
Next startUp(Program& program);
void showPrompt(Program& program);
void readCommand(Program& program);
Next dispatchCommand(Program& program);
Next sayFarewell(Program& program);

}  // namespace varnolt
