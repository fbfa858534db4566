// The trainer's tempo whose dot sounds as long as a beacon's.
#pragma once

namespace varnolt::listen {

// The whole tempo from 32 to 255 whose dot tone is nearest `dotSeconds`.
int tempoForDot(double dotSeconds);

}  // namespace varnolt::listen
