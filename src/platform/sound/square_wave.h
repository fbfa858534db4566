// Turns the timeline into 16-bit samples: a band-limited square wave with
// short raised-cosine edges inside each tone, digital silence elsewhere.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sound/timeline.h"

namespace varnolt {

// Length of the fade in and the fade out of every tone (1 ms).
inline constexpr int kEdgeFrames = kSampleRate / 1000;

// Fills `out` with the frames from `fromFrame` on. Frames no segment covers
// are silent. A tone's samples are never 0, so digital silence marks exactly
// the silent frames.
void renderTimeline(const Timeline& timeline, uint64_t fromFrame, std::span<int16_t> out);

}  // namespace varnolt
