// A screen as data: a table of lines, each with its colour, where it starts
// and how it ends, run by one small function.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"

namespace varnolt {

enum class Start {
  kHere,   // where the cursor stands (column 1 after an ended line)
  kZone2,  // one print zone on: column 15
  kZone3,  // two print zones on: column 29
};

// A line that keeps the colour in force.
constexpr std::optional<Colour> kColourInForce = std::nullopt;

struct PrintLine {
  std::optional<Colour> colour;  // set before the text, or kColourInForce
  Start start;
  std::string_view text;
  Ending ending = Ending::kEndLine;
};

void printLines(Console& console, std::span<const PrintLine> lines);

}  // namespace varnolt
