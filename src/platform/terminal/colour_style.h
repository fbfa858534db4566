// How a model colour (0-15 CGA text colours, 16-31 the same blinking) maps onto a
// terminal: an ANSI colour number plus bold and blink. Shared by the full-screen
// renderer and by the text printed on leaving, so both show the same colours.
#pragma once

namespace varnolt {

struct CellStyle {
  int foreground = 7;  // ANSI/terminfo colour number: 0-7, or 8-15 with a bright palette
  bool bold = false;
  bool blink = false;

  bool operator==(const CellStyle&) const = default;
};

// `brightPalette`: the terminal has colours 8-15; without it the bright colours
// are the dark ones in bold, which is how 8-colour terminals show them.
CellStyle cellStyle(int colour, bool brightPalette);

}  // namespace varnolt
