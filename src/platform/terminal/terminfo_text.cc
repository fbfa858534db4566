#include "platform/terminal/terminfo_text.h"

#include <curses.h>
#include <term.h>  // defines many short macros (lines, columns, ...); kept to this file

#include <cstdint>

namespace varnolt {
namespace {

// tputs() hands each byte to a function of one int; this is where it goes.
std::string* gTarget = nullptr;

int appendToTarget(int c) {
  gTarget->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

const char* capabilityValue(Capability capability) {
  switch (capability) {
    case Capability::kCursorAddress:
      return cursor_address;
    case Capability::kForeground:
      return set_a_foreground;
    case Capability::kResetAttributes:
      return exit_attribute_mode;
    case Capability::kBold:
      return enter_bold_mode;
    case Capability::kBlink:
      return enter_blink_mode;
    case Capability::kLeaveFullScreen:
      return exit_ca_mode;
    case Capability::kNormalCursor:
      return cursor_normal;
  }
  return nullptr;
}

bool hasStringCapability(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(std::intptr_t{-1});
}

std::string outgoing(const char* value) {
  std::string text;
  if (value == nullptr) return text;
  gTarget = &text;
  tputs(value, 1, appendToTarget);
  gTarget = nullptr;
  return text;
}

std::string capabilityText(Capability capability) {
  const char* value = capabilityValue(capability);
  return hasStringCapability(value) ? outgoing(value) : "";
}

}  // namespace varnolt
