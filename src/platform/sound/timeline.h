// The queue of sounds laid out on the sink's frame timeline, and the
// foreground rule that decides when a play request may return.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound/music.h"

namespace varnolt {

inline constexpr int kSampleRate = 48000;
// The foreground rule's margin: a request returns this close to the end of
// the sound playing.
inline constexpr uint64_t kTickFrames = kSampleRate / 100;

// A stretch of the timeline: a tone (frequencyHz > 0) or silence. `element`
// marks a note's tone or a rest; a note's silent end is no element.
struct Segment {
  uint64_t start = 0;
  uint64_t frames = 0;
  int frequencyHz = 0;
  bool element = true;

  uint64_t end() const { return start + frames; }
};

struct Timeline {
  std::deque<Segment> segments;  // in order, without overlap
  uint64_t end = 0;              // where the last queued segment ends
};

// Appends `sounds` right after what is queued, or at `writeFrame` when the
// queue has run dry there (the frames before it are already given to the sink).
void queueSounds(Timeline& timeline, const std::vector<Sound>& sounds, uint64_t writeFrame);

// The foreground rule at `playedFrame`: at most one element waits to start and
// the segment playing, if any, ends within `tickFrames`.
bool requestMayReturn(const Timeline& timeline, uint64_t playedFrame,
                      uint64_t tickFrames = kTickFrames);

// The first frame from `playedFrame` on at which the rule holds.
uint64_t earliestReturnFrame(const Timeline& timeline, uint64_t playedFrame,
                             uint64_t tickFrames = kTickFrames);

// Forgets the segments that have been heard in full.
void dropPlayed(Timeline& timeline, uint64_t playedFrame);

}  // namespace varnolt
