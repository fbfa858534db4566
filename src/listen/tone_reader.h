// One tone of a stretch of recording read as a beacon: levels through the
// fading, the repeat cycle, the repetitions folded together and filtered to
// the element length, and the ident read from the result.
#pragma once

#include <optional>

#include "listen/baseband.h"
#include "listen/listener.h"
#include "morse/morse_table.h"

namespace varnolt::listen {

struct ToneReading {
  std::optional<HeardSignal> signal;  // times relative to the stretch's start
  std::string recentKeying;           // the end of the stretch as keyed, one character a unit
  bool steady = false;                // a tone that holds its level: no keying (a carrier)
  // Before the signal's first repetition and after its last, as far as the
  // keying still goes as its fold's (at most a cycle): a repetition cut
  // short by the beacon's coming on or going off, or spoiled by a fade,
  // reads unlike the others, yet the beacon was there. Relative as its times.
  double keyedFromSeconds = 0, keyedToSeconds = 0;
};

// `recentKeying`: whether to give the stretch's end as keyed.
ToneReading readTone(const Baseband& tone, double pitchHz, double noiseDensity,
                     const MorseTable& table, bool recentKeying = false);

}  // namespace varnolt::listen
