// The one seam between the program and the outside world: the terminal (screen
// and keyboard), the clock and the tone player. The real ones are in src/platform/;
// tests drive the whole program through fakes of the same interfaces.
#pragma once

#include <optional>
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

}  // namespace varnolt
