// Where rendered frames go. Each backend lives in its own file and is reached
// through this small table of operations; the render thread is its only user.
// Frames are numbered on the player's timeline; a sink may take frames over
// ones it was given but has not played yet, so the player can write silence
// far ahead while nothing is queued and still start a sound promptly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnolt {

struct SinkOps {
  // Frames heard so far on the sink's own clock, never more than were written.
  // False and *why once the sink has failed.
  bool (*played)(void* state, uint64_t* frames, std::string* why);
  // Puts `count` frames at `atFrame`: right after the last ones written, or
  // over written frames at least `rewriteMargin` ahead of those heard. The
  // first write fixes where the sink's own clock starts. False and *why once
  // the sink has failed.
  bool (*write)(void* state, uint64_t atFrame, const int16_t* frames, size_t count,
                std::string* why);
  // Ends the sink and frees `state`; frames from `endFrame` on were only lead
  // silence, which a recording sink may drop.
  void (*close)(void* state, uint64_t endFrame);
  // How far ahead of the frame heard a write must land to be heard whole.
  uint64_t rewriteMargin;
};

struct Sink {
  const SinkOps* ops = nullptr;
  void* state = nullptr;

  explicit operator bool() const { return ops != nullptr; }
};

// Silence on the steady clock, going on from `playedFrame` heard and
// `writtenFrame` written (both 0 for a fresh start).
Sink openClockSink(uint64_t playedFrame = 0, uint64_t writtenFrame = 0);
// The most sample data a WAV file's size fields can give, in bytes (even).
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFu - 36 - 1;
// A WAV file written in real time; an empty Sink and *why if it cannot be
// created. A write that fails, or that would pass kMaxWavDataBytes, keeps what
// fits, leaves the header true to it and fails.
Sink openWavSink(const std::string& path, std::string* why);
// The sound server, waiting at most `timeout` for it to answer; an empty Sink
// and *why when there is none to talk to.
Sink openPulseSink(std::string* why,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

}  // namespace varnolt
