// The jobs the program does straight from the command line, without the
// interactive screen: each writes to the given streams and returns the exit
// status.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour.h"
#include "console/seam.h"
#include "driver/beacon_marks.h"

namespace varnolt {

// The ANSI SGR code that shows text in one of the screen's colours; the
// plain colour's for one it does not know.
std::string_view sgrOf(Colour colour);

struct SolveRequest {
  std::string heard;
  std::optional<BeaconLookup> beacons;  // the idents marked with a beacon list's rows
  // One JSON object, {"heard", "idents": [...]}: the idents as text, or with a
  // list as {"ident", "beacons": [...]}.
  bool json = false;
};

// Every positive ident a heard negative could have come from, one a line:
// 0 when there is one, 1 (with a one-line message) when there is none, 2 for
// a heard ident that is not written like one or a beacon list that cannot be
// read (through `texts`). With a list, the idents it holds (near the frequency, when given)
// come first, each marked with its beacons.
int solveMode(const SolveRequest& request, TextFiles& texts, std::FILE* out, std::FILE* err);

// The keying display of `ident`, exactly as the screen shows it: plain text,
// or with the screen's colours as ANSI SGR codes. 1 with the program's own
// message for a character the table lacks (a whole UTF-8 character named as
// it is); 2 for an empty ident or one longer than the prompt reads. A long
// ident's display is printed whole, however many rows it takes.
int convertMode(std::string_view ident, bool colour, std::FILE* out, std::FILE* err);

struct RenderOptions {
  std::string keying;  // "+IDENT" for the positive, "-IDENT" for the negative
  int repeats = 3;
  std::optional<int> speed;   // tempo 32-255; the first play's 150 otherwise
  std::optional<int> octave;  // 0-6; the first play's 4 otherwise
};

// The play requests of a render: those the first play and the settings
// commands send, once, then those of one pass over the keying, `repeats` times.
struct RenderJob {
  std::vector<std::string> setup;
  std::vector<std::string_view> pass;
  int repeats = 1;
};

// Writes the job; nothing when all of it was written, else one line saying why.
using Renderer = std::function<std::optional<std::string>(const RenderJob&)>;

// Hands `render` the play requests the interactive program makes for the first
// play of the keying and its repeats. It is not called (no file made) unless
// the options and the ident are good: 2 with a message otherwise, and 2 with
// its message when it fails.
int renderMode(const RenderOptions& options, const Renderer& render, std::FILE* err);

}  // namespace varnolt
