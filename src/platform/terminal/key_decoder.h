// Turns what ncurses' wgetch() returns (bytes, and KEY_* codes through keypad())
// into the program's key codes (console/keys.h), plus the two events the
// terminal handles itself: Ctrl-L (redraw) and a resize.
//
// ncurses hands an escape sequence it does not know back byte by byte; those are
// gathered here so that such a key still arrives as one extended key.
#pragma once

#include <vector>

namespace varnolt {

struct KeyEvent {
  enum class Kind { kKey, kRedraw, kResize };
  Kind kind = Kind::kKey;
  int key = 0;  // for kKey

  bool operator==(const KeyEvent&) const = default;
};

class KeyDecoder {
 public:
  // One value from wgetch() (never ERR); finished events are appended to `out`.
  void feed(int input, std::vector<KeyEvent>& out);
  // Nothing more arrived in time: a pending Esc or escape sequence ends here.
  void flush(std::vector<KeyEvent>& out);
  // An Esc, or part of an escape sequence, is held until what follows shows
  // how it ends (or flush() ends it).
  bool pending() const { return state_ != State::kIdle; }
  // Part of a sequence is in, so the rest may still be on its way.
  bool midSequence() const { return state_ != State::kIdle && state_ != State::kEscape; }

 private:
  enum class State { kIdle, kEscape, kCsiStart, kCsi, kFinalByte };
  bool continueSequence(int input, std::vector<KeyEvent>& out);
  void decodeSingle(int input, std::vector<KeyEvent>& out);

  State state_ = State::kIdle;
};

}  // namespace varnolt
