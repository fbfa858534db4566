// Sounding the last conversion, repeated until a key is pressed, and the two
// settings commands that change pitch and speed and then sound the positive.
#pragma once

#include "screens/program.h"

namespace varnolt {

constexpr std::string_view kRefusal =
    "Sorry - this cannot be played due to unusual use of characters";
constexpr std::string_view kStopHint = "(press a key to stop the repetition)";

Next playMorse(Program& program);
Next changeOctave(Program& program);
Next changeSpeed(Program& program, float speed);

}  // namespace varnolt
