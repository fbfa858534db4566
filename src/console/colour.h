// The colours the program prints in: CGA text colours, and from 16 up the same
// blinking, as a cell of the screen model holds them.
#pragma once

#include <cstdint>

namespace varnolt {

enum class Colour : std::uint8_t {
  kWhite = 7,  // the plain text colour
  kLightCyan = 11,
  kYellow = 14,
  kBrightWhite = 15,
  kBrightWhiteBlinking = 31,
};

}  // namespace varnolt
