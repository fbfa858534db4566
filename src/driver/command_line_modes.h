// The jobs the program does straight from the command line, without the
// interactive screen: each writes to the given streams and returns the exit
// status.
#pragma once

#include <cstdio>
#include <string_view>

namespace varnolt {

// Every positive ident a heard negative could have come from, one a line:
// 0 when there is one, 1 (with a one-line message) when there is none, 2 for
// a heard ident that is not written like one.
int solveMode(std::string_view heard, std::FILE* out, std::FILE* err);

// The keying display of `ident`, exactly as the screen shows it: plain text,
// or with the screen's colours as ANSI SGR codes. 1 with the program's own
// message for a character the table lacks; 2 for an empty ident or one whose
// display does not fit one screen.
int convertMode(std::string_view ident, bool colour, std::FILE* out, std::FILE* err);

}  // namespace varnolt
