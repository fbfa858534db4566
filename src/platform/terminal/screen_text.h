// The text that leaves a screen behind on the normal (scrolling) terminal screen
// once full-screen mode has ended: rows 1-24 with their colours as SGR strings.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace varnolt {

// The attribute strings of the terminal in use (terminfo setaf, bold, blink,
// sgr0). An empty string means the terminal lacks that attribute.
struct SgrCodes {
  std::array<std::string, 16> foreground;  // by ANSI colour number
  std::string bold;
  std::string blink;
  std::string reset;
  bool brightPalette = false;  // foreground 8-15 are usable
};

// The codes of an ANSI (ECMA-48) terminal, with or without colours 8-15.
SgrCodes ansiSgrCodes(bool brightPalette);

// Rows 1-24, one line each ending in '\n'; trailing blanks of a row and trailing
// blank rows dropped. Each line ends with the attributes reset, so the shell
// prompt that follows is not coloured.
std::string screenText(const Screen& screen, const SgrCodes& codes);

}  // namespace varnolt
