// The tone's two levels as they change with fading: what the envelope is
// when keyed and when not, estimated around every moment.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnolt::listen {

struct Levels {
  std::vector<float> low;       // per frame: the envelope's level between elements
  std::vector<float> contrast;  // per frame: keyed minus unkeyed, never below a floor
  double keyedShare = 0;        // typical contrast over the keyed level: near 0 for a steady tone
  double highLevel = 0;         // median keyed level
};

// `smooth`: the power envelope after a short smoothing, at kEnvelopeRate;
// `noise`: the power that noise alone gives it.
Levels localLevels(std::span<const float> smooth, double noise);

// What a reading says of a frame.
constexpr std::uint8_t kUnkeyed = 0, kKeyed = 1, kUnsure = 2;

// The levels again, now that frames are known keyed or not: the mean of the
// frames of each kind near every moment.
Levels levelsFromStates(std::span<const float> smooth, std::span<const std::uint8_t> keyed);

// Running mean over `width` frames, centred; `circular` wraps around the ends.
std::vector<float> boxcar(std::span<const float> x, std::size_t width, bool circular);

}  // namespace varnolt::listen
