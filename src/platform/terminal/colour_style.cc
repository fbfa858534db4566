#include "platform/terminal/colour_style.h"

namespace varnolt {

CellStyle cellStyle(int colour, bool brightPalette) {
  const int steady = colour & 15;
  // CGA numbers its colours blue=1, green=2, red=4; ANSI has red=1 and blue=4.
  const int low = steady & 7;
  const int ansi = (low & 2) | ((low & 1) << 2) | ((low & 4) >> 2);
  const bool bright = steady >= 8;
  CellStyle style;
  style.foreground = bright && brightPalette ? ansi + 8 : ansi;
  style.bold = bright && !brightPalette;
  style.blink = (colour & 16) != 0;
  return style;
}

}  // namespace varnolt
