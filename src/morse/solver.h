// Working back from a heard negative to every positive ident that could have
// produced it. The first and last element of the positive turn into silences
// that run into the negative's repeat gap, so they are never heard and may
// each be a dot or a dash.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_table.h"

namespace varnolt {

// More candidates than this are not listed: a long heard line of many-element
// characters multiplies the ways of writing it past anything a listener reads.
constexpr std::size_t kMaxCandidates = 100000;

// The longest line the prompt reads.
constexpr std::size_t kMaxHeardLength = 255;

// Whether `heard` is written like an ident of at most kMaxHeardLength characters: letters and
// digits, each pair apart by nothing (a letter gap), one "+" (a join) or blanks, and an optional
// "=" at the end for a heard long dash.
bool isHeardIdent(std::string_view heard);

// Every positive ident for a heard one that passes isHeardIdent. The DAID turns
// round with the rest of the keying: a heard one ending in "=" (a long tone
// between repeats) gives positives without "=", and one without "=" (silence
// between repeats) gives positives ending in "=". Ordered by the number of "+" joins, fewest first,
// then in table order: character by character by the row numbers of `table`, an ident before any
// longer one it begins. Nothing when more than `limit`.
std::optional<std::vector<std::string>> solveHeard(const MorseTable& table, std::string_view heard,
                                                   std::size_t limit = kMaxCandidates);

}  // namespace varnolt
