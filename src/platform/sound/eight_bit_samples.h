// 16-bit samples as the unsigned 8-bit ones the sound stream carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnolt {

// The 8-bit value nearest to `sample` (128 is silence). A sample that is not
// silent never becomes silence, so digital silence marks exactly the silent
// frames at the device as it does in a recording.
constexpr uint8_t toEightBit(int16_t sample) {
  const int nearest = (sample + 32768 + 128) >> 8;  // halves round up
  if (nearest > 255) return 255;
  if (nearest == 128 && sample != 0) return sample > 0 ? 129 : 127;
  return static_cast<uint8_t>(nearest);
}

// `in` into `out`, which holds at least as many.
inline void toEightBit(std::span<const int16_t> in, uint8_t* out) {
  for (size_t i = 0; i < in.size(); ++i) out[i] = toEightBit(in[i]);
}

}  // namespace varnolt
