// The program's tone player: where its sound goes, chosen from the command line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/seam.h"

namespace varnolt {

enum class SoundMode { kDevice, kWav, kMute };

struct SoundOptions {
  SoundMode mode = SoundMode::kDevice;
  std::string wavPath;  // for kWav
};

// Makes the player. When the sound device cannot be used the player keeps the
// same timing in silence, and `notice` gets one line saying sound is off and
// why; notices come only on the calling thread, from within playMusic. The
// device is opened off the calling thread; a missing or lost one is tried
// again on every play request, and its return is told too.
// Returns nullptr and sets *error only when the WAV file cannot be created.
std::unique_ptr<TonePlayer> makeTonePlayer(const SoundOptions& options,
                                           std::function<void(std::string_view)> notice,
                                           std::string* error);

}  // namespace varnolt
