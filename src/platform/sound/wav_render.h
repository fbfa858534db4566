// A tone player that renders straight into a WAV file as fast as the machine
// can: the same parser and the same samples as the live player, no pacing.
#pragma once

#include <memory>
#include <string>

#include "console/seam.h"

namespace varnolt {

// nullptr and *error when the file cannot be created. The file is complete
// once the player is destroyed.
std::unique_ptr<TonePlayer> makeWavRenderer(const std::string& path, std::string* error);

}  // namespace varnolt
