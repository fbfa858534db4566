// Recording from the sound server (PulseAudio or PipeWire's Pulse service):
// one mono stream from a source, for listening live.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "console/seam.h"

namespace varnolt {

// The rate the server delivers at, whatever the source's own.
constexpr int kRecordingRate = 48000;

// Records from the source named `device`, or the server's default source when
// it is empty. nullptr and *why (one line) when there is no server, the
// library is missing or the source cannot be recorded; a server that does not
// answer within `timeout` counts as none. The source's read blocks until
// samples come and throws ProgramExit on an exit request; it ends (0, with
// the reason in failure()) when the server goes away.
std::unique_ptr<AudioSource> openPulseSource(
    const std::string& device, std::string* why,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// The server's sources as the seam's audio inputs.
class PulseInputs final : public AudioInputs {
 public:
  std::unique_ptr<AudioSource> open(const std::string& device, std::string* why) override {
    return openPulseSource(device, why);
  }
};

}  // namespace varnolt
