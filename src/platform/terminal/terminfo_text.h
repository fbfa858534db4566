// Terminfo strings as they go out to the terminal.
#pragma once

#include <string>

namespace varnolt {

// Whether tigetstr() found a string capability (not absent, not cancelled).
bool hasStringCapability(const char* value);

// `value` with its padding ("$<2>" in vt100's strings) worked out by tputs():
// the bytes to write. "" for nullptr.
std::string outgoing(const char* value);

// The string capability `name` of the current terminal, ready to write; ""
// when it has none.
std::string capabilityText(const char* name);

}  // namespace varnolt
