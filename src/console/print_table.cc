/*
 * Prints a table of lines in order, setting colour before text; a line without a colour keeps the
 * one in force.
 */
#include "console/print_table.h"

namespace varnolt {

void printLines(Console& console, std::span<const PrintLine> lines) {
  for (const PrintLine& line : lines) {
    if (line.colour) console.setColour(*line.colour);
    const int zones = line.start == Start::kZone2 ? 1 : line.start == Start::kZone3 ? 2 : 0;
    // Empty items move by zone without printing: from column 1 to 15, then to 29.
    for (int i = 0; i < zones; ++i) console.printItem("", Ending::kNextZone);
    console.printItem(line.text, line.ending);
  }
}

}  // namespace varnolt
