// Terminfo strings as they go out to the terminal.
#pragma once

#include <string>

namespace varnolt {

// The string capabilities the program sends or checks for.
enum class Capability {
  kCursorAddress,    // cup
  kForeground,       // setaf
  kResetAttributes,  // sgr0
  kBold,             // bold
  kBlink,            // blink
  kLeaveFullScreen,  // rmcup
  kNormalCursor,     // cnorm
};

// The current terminal's value of `capability`, as tigetstr() would give it,
// read from the loaded entry by its fixed place: looking it up by name would
// build ncurses' table of every capability name (8 kB) for a handful of them.
const char* capabilityValue(Capability capability);

// Whether a value is a string capability (not absent, not cancelled).
bool hasStringCapability(const char* value);

// `value` with its padding ("$<2>" in vt100's strings) worked out by tputs():
// the bytes to write. "" for nullptr.
std::string outgoing(const char* value);

// The string capability of the current terminal, ready to write; "" when it
// has none.
std::string capabilityText(Capability capability);

}  // namespace varnolt
