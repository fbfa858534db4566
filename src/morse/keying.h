// The keying line of an ident: "_" one unit of tone, a blank one unit of
// silence, with the gaps between characters; and its negative.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "morse/morse_table.h"

namespace varnolt {

// The keying line of an ident (letter gaps, "+" joins, blanks), without the
// DAID's end blanks. Building stops at the first character the table lacks:
// `unknownAt` is its index and `line` holds what came before it.
struct KeyingLine {
  std::string line;
  std::size_t unknownAt = std::string::npos;
};
KeyingLine keyingLine(const MorseTable& table, std::string_view ident);

// Tone and silence swapped, unit for unit.
std::string negativeOf(std::string_view positive);

}  // namespace varnolt
