// From runs of tone and silence to what a listener writes down: the ident's
// section of the cycle, the keying's polarity, the DAID, and the characters
// heard in the solver's notation.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "listen/listener.h"
#include "listen/runs.h"
#include "morse/morse_table.h"

namespace varnolt::listen {

struct Reading {
  Polarity polarity = Polarity::kPositive;
  std::string keying;         // the section, one character a unit
  std::string heard;          // solver notation, with "=" as the polarity and DAID give it
  double start = 0, end = 0;  // the section's frames
  float margin = 0;           // the least clear of its runs, 0..1
  float meanMargin = 0;
};

// Polarity of runs, by which side of the ident's sections the long runs are:
// silence around the ident is positive keying, tone around it negative.
std::optional<Polarity> polarityOf(std::span<const Run> runs, const Unit& unit, bool circular);

// Every section between two long runs, read; `circular` runs are one cycle.
// `agreement`, when given, says for each run how many of the repetitions
// folded into it (by weight, 0..1) show it too: a DAID must be in most.
std::vector<Reading> readSections(std::span<const Run> runs, const Unit& unit, bool circular,
                                  Polarity polarity, const MorseTable& table,
                                  std::span<const float> agreement = {});

// The characters of a line of dots and dashes ("_", "___", one blank inside a
// character, three between): each group one character, or the fewest joined
// by "+"; nothing when a group cannot be written.
std::optional<std::string> charactersOf(const std::string& line, const MorseTable& table);

}  // namespace varnolt::listen
