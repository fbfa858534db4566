// Rendering straight into a WAV file as fast as the machine can: the same
// parser and the same samples as the live player, no pacing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnolt {

// Plays the requests of `setup` once and those of `pass` `repeats` times into
// a new WAV file at `path`. Nothing when all of it was written; otherwise one
// line saying why, and no file is left: none is made at all for sound that
// would pass what a WAV file can hold, and one whose write failed is removed.
std::optional<std::string> renderWav(const std::string& path, std::span<const std::string> setup,
                                     std::span<const std::string_view> pass, int repeats);

}  // namespace varnolt
