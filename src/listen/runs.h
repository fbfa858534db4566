// The keyed envelope as runs of tone and silence, and the Morse unit they
// are measured in.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace varnolt::listen {

struct Run {
  bool tone = false;
  double start = 0;   // frames
  double length = 0;  // frames
  float margin = 0;   // how clear of the threshold its middle is, 0..1
  float mean = 0;     // the profile's mean over it
};

// Runs of `profile` above and below one half. A circular profile's runs start
// with the longest one, so none is cut by the wrap.
std::vector<Run> runsOf(std::span<const float> profile, bool circular);

struct Unit {
  double frames = 0;      // one Morse unit
  double toneSplit = 0;   // tones shorter than this are dots
  double spaceSplit = 0;  // silences shorter than this are inside a character
  double longFrames = 0;  // runs from this length on are the gap between repeats or a DAID
  double dotFrames = 0;   // the dots' mean length, for the trainer's tempo
};

// The unit that lays the runs best on lengths of one and three units, between
// 4 and 20 WPM with some room; nothing when there are too few runs.
std::optional<Unit> fitUnit(std::span<const Run> runs);

// How well runs measured with a filter of `unit` frames sit on one and three units.
double fitScore(std::span<const Run> runs, double unit);

// The unit lengths to try filtering with, fastest first.
std::vector<double> unitCandidates();

}  // namespace varnolt::listen
