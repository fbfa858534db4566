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
// With kWav, `stopped` (when given) hears the same line at once, on the
// player's own thread, when the file stops taking the recording: it must be
// safe to call from any thread.
std::unique_ptr<TonePlayer> makeTonePlayer(const SoundOptions& options,
                                           std::function<void(std::string_view)> notice,
                                           std::string* error,
                                           std::function<void(std::string_view)> stopped = {});

}  // namespace varnolt
