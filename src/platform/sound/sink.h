// Where rendered frames go. Each backend lives in its own file behind this
// interface; the render thread is its only user. Frames are numbered on the
// player's timeline; a sink may take frames over ones it was given but has not
// played yet, so the player can write silence far ahead while nothing is
// queued and still start a sound promptly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

namespace varnolt {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  // Frees what the sink holds, whether or not it was closed.
  virtual ~Sink() = default;

  // Frames heard so far on the sink's own clock, never more than were
  // written. False and *why once the sink has failed.
  virtual bool played(uint64_t* frames, std::string* why) = 0;
  // Puts `frames` at `atFrame`: right after the last ones written, or over
  // written frames at least rewriteMargin() ahead of those heard. The first
  // write fixes where the sink's own clock starts. False and *why once the
  // sink has failed.
  virtual bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string* why) = 0;
  // Sends on what the writes since the last flush() gave: a sink may gather
  // writes that follow one another into one piece and hold it until then. The
  // render thread flushes before it waits. False and *why once the sink has
  // failed.
  virtual bool flush(std::string* /*why*/) { return true; }
  // Ends the sink; frames from `endFrame` on were only lead silence or sound
  // written ahead that was never asked for, which a sink drops (a recording)
  // or never plays. Nothing is called after it.
  virtual void close(uint64_t endFrame) = 0;
  // How far ahead of the frame heard a write must land to be heard whole.
  virtual uint64_t rewriteMargin() const = 0;
  // A device that can stand still while nothing sounds, rather than be fed
  // silence: paused, its clock stops, and it goes on from the same frame with
  // what was written ahead. Sinks that keep real time (a recording) cannot.
  virtual bool canPause() const { return false; }
  // False and *why once the sink has failed.
  virtual bool setPaused(bool /*paused*/, std::string* /*why*/) { return true; }
  // How long a new device that can pause must run before its first pause.
  virtual std::chrono::milliseconds settleTime() const { return {}; }
};

// Silence on the steady clock, going on from `playedFrame` heard and
// `writtenFrame` written (both 0 for a fresh start).
std::unique_ptr<Sink> openClockSink(uint64_t playedFrame = 0, uint64_t writtenFrame = 0);
// The most sample data a WAV file's size fields can give, in bytes (even).
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFu - 36 - 1;
// A WAV file written in real time; null and *why if it cannot be created. A
// write that fails, or that would pass kMaxWavDataBytes, keeps what fits,
// leaves the header true to it and fails.
std::unique_ptr<Sink> openWavSink(const std::string& path, std::string* why);
// The sound server, waiting at most `timeout` for it to answer and giving up
// at once when `stop` is requested; null and *why when there is none to talk to.
std::unique_ptr<Sink> openPulseSink(
    std::string* why, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
    std::stop_token stop = {});

}  // namespace varnolt
