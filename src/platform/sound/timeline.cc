/*
 * Lays sounds end to end as frame ranges, judges from those ranges when a request may return, and
 * drops ranges already heard; nothing here locks, so threads sharing a timeline must serialise
 * access.
 */
#include "platform/sound/timeline.h"

#include <algorithm>

namespace varnolt {

void queueSounds(Timeline& timeline, const std::vector<Sound>& sounds, uint64_t writeFrame) {
  uint64_t at = std::max(timeline.end, writeFrame);
  auto add = [&](int steps, int hz, bool element) {
    // A zero-length part adds no segment, so it cannot count as a waiting element.
    if (steps <= 0) return;
    const uint64_t frames = static_cast<uint64_t>(steps) * kStepFrames;
    timeline.segments.push_back({at, frames, hz, element});
    at += frames;
  };
  for (const Sound& sound : sounds) {
    add(sound.toneSteps, sound.frequencyHz, true);
    add(sound.tailSteps, 0, false);
  }
  timeline.end = std::max(timeline.end, at);
}

bool requestMayReturn(const Timeline& timeline, uint64_t playedFrame, uint64_t tickFrames) {
  int waiting = 0;
  for (const Segment& segment : timeline.segments) {
    // A segment starting exactly at playedFrame counts as playing, not waiting.
    if (segment.start > playedFrame) {
      if (segment.element && ++waiting > 1) return false;
    } else if (playedFrame < segment.end() && segment.end() - playedFrame > tickFrames) {
      return false;
    }
  }
  return true;
}

uint64_t earliestReturnFrame(const Timeline& timeline, uint64_t playedFrame, uint64_t tickFrames) {
  // The rule can only start to hold where a segment starts or enters its last tick.
  uint64_t best = std::max(timeline.end, playedFrame);
  auto consider = [&](uint64_t frame) {
    if (frame >= playedFrame && frame < best && requestMayReturn(timeline, frame, tickFrames)) {
      best = frame;
    }
  };
  consider(playedFrame);
  for (const Segment& segment : timeline.segments) {
    consider(segment.start);
    // With 480 tick frames, an end at 1000 gives 520; an end at 300 would wrap below zero, so 0
    // stands in.
    consider(segment.end() > tickFrames ? segment.end() - tickFrames : 0);
  }
  return best;
}

void dropPlayed(Timeline& timeline, uint64_t playedFrame) {
  // Segments are in order, so the first unfinished one ends the search; timeline.end stays put for
  // later queueing.
  while (!timeline.segments.empty() && timeline.segments.front().end() <= playedFrame) {
    timeline.segments.pop_front();
  }
}

}  // namespace varnolt
