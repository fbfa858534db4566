// I/Q recordings read from files or standard input: two-channel WAV (I
// first; 16/24-bit or float, with the auxi chunk some receiver programs
// write) through libsndfile, and raw interleaved cu8, cs16 and cf32.
#pragma once

#include <memory>
#include <string>

#include "console/iq_source.h"

namespace varnolt {

constexpr double kLowestIqRate = 8000;
constexpr double kHighestIqRate = 2'400'000;

// nullptr and *why (one line, without the file name) when it cannot be read
// or is not I/Q.
std::unique_ptr<IqSource> openIqFile(const IqFileRequest& request, std::string* why);

}  // namespace varnolt
