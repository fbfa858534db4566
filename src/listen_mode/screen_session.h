// --listen --screen: the listening screen run over a recording (played at its
// own pace) or the live source, with its keys, and the summary printed on the
// normal screen once it is left.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "console/seam.h"
#include "driver/listen_options.h"
#include "listen_mode/listen_mode.h"

namespace varnolt {

// What the screen needs beyond the audio, through the seam.
struct ScreenDevices {
  Terminal& terminal;
  Clock& clock;  // paces a recording and the draws
  // The trainer's tone player, made on first use, telling `notice` when sound
  // is off and why; nullptr when there is none.
  std::function<TonePlayer*(std::function<void(std::string_view)> notice)> tonePlayer;
  // Hands the terminal back to the shell (its modes restored), before the summary.
  std::function<void()> leave;
};

// Plays the one recording of `options.files` (or listens live when there is
// none) on the screen until `q` (0, or for a recording 1 when no ident was
// read), an exit request (its status) or a failure (2, with one line on
// `err`), then leaves it and prints the summary to `out`.
int listenScreenMode(const ListenOptions& options, TextFiles& texts, AudioInputs& open,
                     ScreenDevices& devices, std::FILE* out, std::FILE* err);

}  // namespace varnolt
