// The confidence a reading is given, calibrated on the bench of conditions
// (bench/listen/conditions.sh): from 0.5 on, at least 95 readings in 100
// named the beacon right there.
#pragma once

#include <cstddef>
#include <string_view>

#include "listen/listener.h"

namespace varnolt::listen {

// The letters and figures of a reading, its "=" and "+" left out.
std::size_t lettersOf(std::string_view heard);

// From the reading's own clearness (its runs' margins, 0..1) and what the
// reading says: an ident of one letter, or of four and more, and a signal
// near the noise are wrong more often than their margins say.
double calibratedConfidence(double clearness, const HeardSignal& signal);

// A calibrated confidence made less where the keying leaves its polarity in
// doubt (0..1, 1 none). Applied once a signal is whole: until then a reading's
// own clearness decides which of two at one pitch stands.
double lessSureOfPolarity(double confidence, double polaritySureness);

}  // namespace varnolt::listen
