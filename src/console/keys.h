// Key codes delivered by the terminal: 0-255 are plain bytes (Enter is 13,
// Backspace 8), extended keys (cursor, function, keypad) are one code from 256 up.
#pragma once

namespace varnolt {

enum KeyCode : int {
  kKeyEnter = 13,
  kKeyBackspace = 8,
  kKeyCtrlU = 21,
  kKeyExtended = 256,
  kKeyUp = kKeyExtended,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyDelete,
  kKeyOtherExtended,  // any further function or keypad key
};

}  // namespace varnolt
