// One cycle of runs read every way it can be: positive or negative, cut at
// any gap (or after a long dash that fills it), with or without a DAID; the
// likeliest ident wins, and how far it leads the others is its margin.
#pragma once

#include <optional>
#include <span>

#include "listen/reading.h"
#include "listen/runs.h"
#include "morse/morse_table.h"

namespace varnolt::listen {

struct Interpretation {
  Reading reading;
  // The positive ident the marks spell, "=" for a DAID: for negative keying
  // too, where the marks are the silences.
  std::string ident;
  double score = 0;
  double lead = 0;        // over the best reading of another ident, in score
  int copies = 1;         // gaps as long as the cycle's: more than one, the cycle is a multiple
  double trainerFit = 0;  // 0..1: how near the cycle comes to the trainer's own timing of it
  // 0..1: how sure the cycle is of the polarity, where the same runs read
  // the other way (a dash that fills the gap, or the gap's long tone) come near.
  double polaritySureness = 1;
};

// What the silences of a keyed tone hold: a negative beacon's carrier drops
// for its marks but seldom to nothing, a positive's silences hold noise alone.
enum class SilenceCarrier {
  kNone,   // nothing heard above the noise: a positive's, or a deep negative's
  kFaint,  // the silences' middles hold a carrier clearly above the noise
  kClear,  // even the deepest silences hold it well above the noise
};

// `runs`: one cycle, circular.
std::optional<Interpretation> interpretCycle(std::span<const Run> runs, const Unit& unit,
                                             const MorseTable& table,
                                             SilenceCarrier carrierInSilence);

}  // namespace varnolt::listen
