// The play requests that sound a keying line, in the tone player's music
// language: the settings of the first play and the requests of one pass.
#pragma once

#include <string_view>
#include <vector>

namespace varnolt {

// The first play sets the octave and the tempo before anything sounds.
constexpr std::string_view kFirstPlayRequests[] = {"O4MN", "T150"};
constexpr int kFirstPlayOctave = 4;

// The play requests of one pass over `playLine` and of the sound that closes
// it, in order; playback sends them one by one.
std::vector<std::string_view> repetitionRequests(std::string_view playLine, bool daid,
                                                 bool negative);

}  // namespace varnolt
