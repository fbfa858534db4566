// The trainer's own timing: the tempo whose dot sounds as long as a
// beacon's, and the runs of tone and silence it sounds an ident with.
#pragma once

#include <string_view>
#include <vector>

#include "morse/morse_table.h"

namespace varnolt::listen {

// The whole tempo from 32 to 255 whose dot tone is nearest `dotSeconds`.
int tempoForDot(double dotSeconds);

struct TimedRun {
  bool tone = false;
  double length = 0;  // in whole notes of the tempo (96000 / tempo steps of 2.5 ms)
};

// One repetition of `ident` ("=" at its end for a DAID) as the trainer plays
// it, positive or negative, as a cycle: runs of tone and silence alternate,
// the first a tone. Empty when the table cannot key it.
std::vector<TimedRun> trainerCycle(std::string_view ident, bool negative, const MorseTable& table);

}  // namespace varnolt::listen
