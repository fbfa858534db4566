// Where rendered frames go. Each backend lives in its own file and is reached
// through this small table of operations; the render thread is its only user.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnolt {

struct SinkOps {
  // Waits at most `maxWait` for room. Returns the frames the sink takes now
  // (0 when there is no room yet), or -1 once the sink has failed (*why says why).
  long (*waitWritable)(void* state, std::chrono::milliseconds maxWait, std::string* why);
  // Hands over `count` mono frames. False once the sink has failed.
  bool (*write)(void* state, const int16_t* frames, size_t count, std::string* why);
  // Frames heard so far, on the sink's own clock; never more than were written.
  uint64_t (*playedFrames)(void* state);
  // Ends the sink and frees `state`.
  void (*close)(void* state);
};

struct Sink {
  const SinkOps* ops = nullptr;
  void* state = nullptr;

  explicit operator bool() const { return ops != nullptr; }
};

// Silence on the steady clock, going on from `playedFrame` heard and
// `writtenFrame` written (both 0 for a fresh start).
Sink openClockSink(uint64_t playedFrame = 0, uint64_t writtenFrame = 0);
// A WAV file written in real time; an empty Sink and *why if it cannot be created.
Sink openWavSink(const std::string& path, std::string* why);
// The sound server; an empty Sink and *why when there is none to talk to.
Sink openPulseSink(std::string* why);

}  // namespace varnolt
