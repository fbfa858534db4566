// Turns the timeline into 16-bit samples: a band-limited square wave with
// short raised-cosine edges inside each tone, digital silence elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sound/timeline.h"

namespace varnolt {

// Length of the fade in and the fade out of every tone (1 ms).
inline constexpr int kEdgeFrames = kSampleRate / 1000;

// The longest period a tone table holds: 2400 frames, 4800 bytes. That takes
// every pitch sharing a factor of 20 or more with the sample rate, A in
// octaves 1-6 among them.
inline constexpr size_t kMaxTableFrames = 2400;

// One exact period of a tone's steady part (between its edges), kept from one
// render to the next. Every tone starts at the same phase, and one of f whole
// hertz repeats every kSampleRate / gcd(kSampleRate, f) frames, so its steady
// part is that period copied over and over. A longer period than `maxFrames`
// is computed frame by frame instead.
struct ToneTable {
  size_t maxFrames = kMaxTableFrames;
  int frequencyHz = 0;  // the tone `period` holds; 0 for none
  std::vector<int16_t> period;
};

// Fills `out` with the frames from `fromFrame` on. Frames no segment covers
// are silent. A tone's samples are never 0, so digital silence marks exactly
// the silent frames. `table` keeps the period of the tone rendered last.
void renderTimeline(const Timeline& timeline, uint64_t fromFrame, std::span<int16_t> out,
                    ToneTable& table);
// The same with a table of its own, for a render done once.
void renderTimeline(const Timeline& timeline, uint64_t fromFrame, std::span<int16_t> out);

}  // namespace varnolt
