// Text from outside the program (file names, command-line arguments, beacon
// lists, library messages) made safe to print on a terminal: a control
// character or a byte that is not UTF-8 would break the line or reach the
// terminal as an escape sequence, so each is written as its C escape.
#pragma once

#include <string>
#include <string_view>

namespace varnolt {

// `text` with every control character (C0, DEL and the C1 characters) and
// every byte that is not part of a UTF-8 character written as C writes it:
// "\n", "\t" and the like for those that have a letter, else the octal byte
// ("\033" for ESC, "\302\233" for CSI). Printable UTF-8 comes through as it is.
std::string printableText(std::string_view text);

}  // namespace varnolt
