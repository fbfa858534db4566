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

std::string capabilityText(const char* name) {
  const char* value = tigetstr(name);
  return hasStringCapability(value) ? outgoing(value) : "";
}

}  // namespace varnolt
