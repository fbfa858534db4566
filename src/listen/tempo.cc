#include "listen/tempo.h"

#include <cmath>

namespace varnolt::listen {

int tempoForDot(double dotSeconds) {
  int best = 32;
  double bestError = 1e9;
  for (int tempo = 32; tempo <= 255; ++tempo) {
    // A dot is a ninth note: floor(96000 / (9 T)) steps of 2.5 ms, 7/8 of them sounded.
    const double steps = std::floor(96000.0 / (9.0 * tempo));
    const double error = std::abs(steps * 0.0025 * 7 / 8 - dotSeconds);
    if (error <= bestError) {  // of tempos alike, the highest
      bestError = error;
      best = tempo;
    }
  }
  return best;
}

}  // namespace varnolt::listen
