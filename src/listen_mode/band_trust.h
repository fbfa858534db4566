// How far a beacon read from the band is trusted, which says where it goes:
// a log row is a claim that the beacon was heard, a table row may be a guess
// that says so, and a short or strangely keyed guess is noise read as Morse.
#pragma once

#include <string_view>

#include "listen/listener.h"

namespace varnolt {

enum class BandTrust {
  kJunk,    // an unsure reading of nothing a beacon sends: shown nowhere
  kUnsure,  // a best guess: in the table, marked "unsure", and in JSON; not logged
  kHeard,   // confident, or an ident the list holds there: logged too
};

// An unsure reading heard for less than this (or for less than its cycle) is junk.
constexpr double kShortestUnsureSeconds = 5;
// Beacons send idents of at most this many letters or digits.
constexpr std::size_t kLongestIdent = 3;

// `heard` read as `ident` (the list's spelling when `listed`: the list holds
// it within 0.1 kHz). Confident or listed: heard. Otherwise unsure, unless it
// was heard for less than its cycle or kShortestUnsureSeconds, or its ident
// (without a DAID's "=") is longer than kLongestIdent or holds anything but
// letters and digits (a prosign, punctuation): then junk.
BandTrust bandTrustOf(const listen::HeardSignal& heard, std::string_view ident, bool listed);

}  // namespace varnolt
