// The one seam between the program and the outside world: the terminal (screen
// and keyboard), the clock, the tone player, and the files and audio inputs the
// user names. The real ones are in src/platform/; tests drive the whole program
// and its command-line modes through fakes of the same interfaces.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace varnolt {

// Thrown by a wait of the seam when the program must end at once (Ctrl-C,
// SIGTERM, a closed terminal, or a test script that has run out of keys).
struct ProgramExit {
  int status;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Makes the terminal show `screen`. Called whenever the program is about to
  // wait, never per printed item. The terminal may keep the reference to redraw.
  virtual void present(const Screen& screen) = 0;
  // The next key typed, or nothing at once when no key is waiting.
  virtual std::optional<int> pollKey() = 0;
  // Blocks (without spinning) until a key has been typed and returns it.
  virtual int waitKey() = 0;
  // Sounds the terminal's bell: a key was refused.
  virtual void bell() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, to hundredths.
  virtual double timeOfDay() = 0;
  // Blocks for `seconds` on a monotonic clock.
  virtual void waitSeconds(double seconds) = 0;
};

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // One play request: parses and queues the music string, then waits by the
  // foreground rule (returns when what was queued before has all but finished).
  virtual void playMusic(std::string_view music) = 0;
};

// Text files the user names, such as a beacon list.
class TextFiles {
 public:
  virtual ~TextFiles() = default;
  // The file's bytes; nothing, with the system's reason in `why`, when it
  // cannot be opened or read (a folder, a missing file).
  virtual std::optional<std::string> read(const std::string& path, std::string* why) = 0;
};

// Audio coming in, for listening: a recording or the sound server's input,
// read block by block and mixed down to one channel.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual double sampleRate() const = 0;
  // Fills the front of `mono` with the next samples (finite, full scale +-1)
  // and returns how many; 0 only at the end. A live source blocks until
  // samples come and throws ProgramExit when an exit is requested.
  virtual std::size_t read(std::span<float> mono) = 0;
  // How much of a recording has been read, 0 to 1; nothing when the length
  // is not known.
  virtual std::optional<double> fractionRead() const = 0;
  // Why reading ended before the end (a damaged file, a server gone away);
  // empty when it did not.
  virtual std::string failure() const = 0;
};

// Where audio comes from: recordings by their paths, or the sound server's
// sources by their names (empty: its default).
class AudioInputs {
 public:
  virtual ~AudioInputs() = default;
  // nullptr and `why` (one line, without the name) when it cannot be opened
  // or is not audio. A live input may throw ProgramExit while it waits for
  // the server.
  virtual std::unique_ptr<AudioSource> open(const std::string& name, std::string* why) = 0;
};

}  // namespace varnolt
