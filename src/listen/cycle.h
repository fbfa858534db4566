// The beacon's repeat cycle, and its repetitions laid over one another: the
// soft sum that every repetition adds to, weighted by how strong it came in.
#pragma once

#include <span>
#include <vector>

namespace varnolt::listen {

// Cycle lengths in frames that the envelope repeats at, likeliest first; none
// when the envelope holds less than about two cycles or does not repeat.
std::vector<double> findCycles(std::span<const float> normalized);

// The cycle near `cycle` (within 3%) over which the repetitions agree best.
double refineCycle(std::span<const float> normalized, std::span<const float> weight, double cycle);

struct Fold {
  double cycle = 0;            // frames
  std::vector<float> profile;  // one cycle, 0 unkeyed .. 1 keyed
  std::vector<double> starts;  // frame where each repetition starts (may be before 0)
  // Per repetition, per stretch of kWarpFrames bins: how much later than its
  // start that stretch sits, as a keyer's wandering timing leaves it.
  std::vector<std::vector<std::ptrdiff_t>> warps;

  // The frame that bin `bin` of repetition `r` was taken from.
  std::ptrdiff_t frameOf(std::size_t r, std::size_t bin) const;
};

constexpr std::size_t kWarpFrames = 300;  // 1.5 s

// `normalized`: (power - low) / contrast; `weight`: contrast squared.
// Repetitions are each shifted by up to `slack` frames to fit the others,
// and then each stretch of them by up to two thirds of that again. Each
// repetition begins `origin` frames (0 .. cycle) into its cycle: in the middle
// of the gap between repeats, the whole ident is one repetition and moves as
// one, however much the gaps around it wander.
Fold foldCycles(std::span<const float> normalized, std::span<const float> weight, double cycle,
                std::size_t slack, double origin = 0);

}  // namespace varnolt::listen
