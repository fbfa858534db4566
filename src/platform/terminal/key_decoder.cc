#include "platform/terminal/key_decoder.h"

#include <curses.h>

#include "console/keys.h"

namespace varnolt {
namespace {

constexpr int kEsc = 27;
constexpr int kCtrlL = 12;

KeyEvent key(int code) { return {KeyEvent::Kind::kKey, code}; }

bool isCsiParameterOrIntermediate(int b) { return b >= 0x20 && b <= 0x3f; }
bool isFinalByte(int b) { return b >= 0x40 && b <= 0x7e; }

}  // namespace

void KeyDecoder::feed(int input, std::vector<KeyEvent>& out) {
  if (state_ != State::kIdle && continueSequence(input, out)) return;
  decodeSingle(input, out);
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) {
  if (state_ == State::kEscape) {
    out.push_back(key(kEsc));
  } else if (state_ != State::kIdle) {
    out.push_back(key(kKeyOtherExtended));  // a cut-off sequence is still one key
  }
  state_ = State::kIdle;
}

// True when `input` belonged to the sequence; otherwise the sequence is ended and
// `input` must be decoded on its own.
bool KeyDecoder::continueSequence(int input, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kEscape:
      // Only CSI and SS3 count: an Esc typed ahead of a letter stays two keys.
      if (input == '[') {
        state_ = State::kCsiStart;
        return true;
      }
      if (input == 'O') {
        state_ = State::kFinalByte;
        return true;
      }
      break;
    case State::kCsiStart:
      if (input == '[') {  // the Linux console's F1-F5: Esc [ [ A..E
        state_ = State::kFinalByte;
        return true;
      }
      [[fallthrough]];
    case State::kCsi:
      if (isCsiParameterOrIntermediate(input)) {
        state_ = State::kCsi;
        return true;
      }
      if (isFinalByte(input)) {
        state_ = State::kIdle;
        out.push_back(key(kKeyOtherExtended));
        return true;
      }
      break;
    case State::kFinalByte:
      if (input >= 0x20 && input <= 0x7e) {
        state_ = State::kIdle;
        out.push_back(key(kKeyOtherExtended));
        return true;
      }
      break;
    case State::kIdle:
      break;
  }
  flush(out);
  return false;
}

void KeyDecoder::decodeSingle(int input, std::vector<KeyEvent>& out) {
  switch (input) {
    case kEsc:
      state_ = State::kEscape;
      return;
    case KEY_RESIZE:
      out.push_back({KeyEvent::Kind::kResize, 0});
      return;
    case kCtrlL:
      out.push_back({KeyEvent::Kind::kRedraw, 0});
      return;
    case '\r':
    case '\n':
    case KEY_ENTER:
      out.push_back(key(kKeyEnter));
      return;
    case KEY_BACKSPACE:
    case 127:
    case 8:
      out.push_back(key(kKeyBackspace));
      return;
    case KEY_UP:
      out.push_back(key(kKeyUp));
      return;
    case KEY_DOWN:
      out.push_back(key(kKeyDown));
      return;
    case KEY_LEFT:
      out.push_back(key(kKeyLeft));
      return;
    case KEY_RIGHT:
      out.push_back(key(kKeyRight));
      return;
    case KEY_HOME:
      out.push_back(key(kKeyHome));
      return;
    case KEY_END:
      out.push_back(key(kKeyEnd));
      return;
    case KEY_DC:
      out.push_back(key(kKeyDelete));
      return;
    default:
      break;
  }
  if (input >= 0 && input <= 255) {
    out.push_back(key(input));
  } else if (input >= KEY_MIN) {
    // Function and keypad keys, and the terminal's own named keys beyond KEY_MAX.
    out.push_back(key(kKeyOtherExtended));
  }
}

}  // namespace varnolt
