// Rounding of sample values, inline: std::lround is a library call per
// sample, and the renderer rounds every sample it makes.
#pragma once

namespace varnolt {

// Rounds half away from zero, as std::lround does, for |x| < 2^31.
constexpr int roundHalfAway(double x) {
  const int whole = static_cast<int>(x);  // toward zero
  // Exact: x and whole share their sign and differ by less than one.
  const double rest = x - whole;
  // Without branches: for a wave the carry is a coin toss, a branch mispredicts.
  return whole + static_cast<int>(rest >= 0.5) - static_cast<int>(rest <= -0.5);
}

}  // namespace varnolt
