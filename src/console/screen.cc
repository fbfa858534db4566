/*
 * Writes a screen as plain text: the characters, then the colours, then the cursor line.
 */
#include "console/screen.h"

namespace varnolt {
namespace {

// One symbol per cell keeps the colour map aligned with the text: 9 gives '9', 10 gives 'a', 31
// gives 'v'.
char colourSymbol(std::uint8_t colour) {
  return colour < 10 ? static_cast<char>('0' + colour) : static_cast<char>('a' + colour - 10);
}

}  // namespace

std::string Screen::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) out += at(r, c).ch;
    // The bar marks column 80, so trailing blanks stay visible.
    out += "|\n";
  }
  out += "colours\n";
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) out += colourSymbol(at(r, c).colour);
    out += '\n';
  }
  out += "cursor " + std::to_string(row) + "," + std::to_string(col) + " colour " +
         std::to_string(colour) + '\n';
  return out;
}

}  // namespace varnolt
