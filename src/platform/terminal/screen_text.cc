/*
 * Builds the text in two steps: blank rows at the bottom are cut off first, then each remaining
 * row is written up to its last used column. Colour codes are written only where the style differs
 * from that of the previous non-blank cell on the row.
 */
#include "platform/terminal/screen_text.h"

#include <optional>

#include "platform/terminal/colour_style.h"

namespace varnolt {
namespace {

// Column of the last non-blank cell of `row`, 0 when the row is blank.
int lastUsedColumn(const Screen& screen, int row) {
  // Only the character counts, so a space with a colour of its own is still trimmed.
  for (int c = Screen::kCols; c >= 1; --c) {
    if (screen.at(row, c).ch != ' ') return c;
  }
  return 0;
}

std::string styleCodes(const CellStyle& style, const SgrCodes& codes) {
  // Attributes add up on a terminal, so without the reset a bold or blinking run would leak into
  // the next one.
  std::string out = codes.reset;
  if (style.bold) out += codes.bold;
  if (style.blink) out += codes.blink;
  out += codes.foreground[static_cast<std::size_t>(style.foreground)];
  return out;
}

char printable(char ch) { return isPrintableAscii(static_cast<unsigned char>(ch)) ? ch : '?'; }

}  // namespace

SgrCodes ansiSgrCodes(bool brightPalette) {
  SgrCodes codes;
  for (int n = 0; n < 8; ++n) {
    codes.foreground[static_cast<std::size_t>(n)] = "\x1b[3" + std::to_string(n) + "m";
    if (brightPalette) {
      codes.foreground[static_cast<std::size_t>(n + 8)] = "\x1b[9" + std::to_string(n) + "m";
    }
  }
  codes.bold = "\x1b[1m";
  codes.blink = "\x1b[5m";
  codes.reset = "\x1b[0m";
  codes.brightPalette = brightPalette;
  return codes;
}

std::string screenText(const Screen& screen, const SgrCodes& codes) {
  int lastRow = Screen::kWindowRows;
  while (lastRow >= 1 && lastUsedColumn(screen, lastRow) == 0) --lastRow;

  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    // An empty optional equals no style, so the first non-blank cell of each row writes its codes,
    // as the reset ending the row before requires.
    std::optional<CellStyle> current;  // nothing set yet on this line
    const int last = lastUsedColumn(screen, r);
    for (int c = 1; c <= last; ++c) {
      const Cell& cell = screen.at(r, c);
      // A blank looks the same in any foreground, so it never switches codes.
      if (cell.ch != ' ') {
        const CellStyle style = cellStyle(cell.colour, codes.brightPalette);
        if (style != current) out += styleCodes(style, codes);
        current = style;
      }
      out += printable(cell.ch);
    }
    if (current) out += codes.reset;
    out += '\n';
  }
  return out;
}

}  // namespace varnolt
