// Turning a typed ident into its positive and negative keying lines, and the
// keying display that shows them as a beacon repeats them.
#pragma once

#include "driver/program.h"

namespace varnolt {

// The two-word ident the title converts; shown in a short form.
constexpr std::string_view kDemonstrationString = "VUN  SIMA";

// The keying line of an ident (letter gaps, "+" joins, blanks), without the
// DAID's end blanks. Building stops at the first character the table lacks:
// `unknownAt` is its index and `line` holds what came before it.
struct KeyingLine {
  std::string line;
  std::size_t unknownAt = std::string::npos;
};
KeyingLine keyingLine(const MorseTable& table, std::string_view ident);

// Converts the command line and prints its keying display.
Next convertIdent(Program& program);

// Tone and silence swapped, unit for unit.
std::string negativeOf(std::string_view positive);

}  // namespace varnolt
