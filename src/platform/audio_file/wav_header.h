// The format chunk of a WAV file, checked before libsndfile reads it: for
// samples of a width that is not whole bytes (7 bits) or a block align that
// does not match the channels and width, libsndfile guesses a layout and
// reads noise as sound. The compressed formats (ADPCM, GSM) are left to its
// decoders, which check their own blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace varnolt {

// Fills `into` with the file's bytes from `offset`; false when they are not
// all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> into)>;

// Why the format chunk of a RIFF, RIFX or RF64 file does not hold together
// (one line, without the file name); nothing when it does, or when no format
// chunk is found for it to be checked.
std::optional<std::string> wavFormatProblem(const ReadAt& readAt);

}  // namespace varnolt
