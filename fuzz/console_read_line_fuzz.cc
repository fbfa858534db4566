// readLine on arbitrary key streams: lines are read until the keys run out,
// and every delivered line and every screen shown while editing is checked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "fakes.h"
#include "screen_checks.h"

namespace {

using varnolt::Console;
using varnolt::Ending;
using varnolt::Screen;
using varnolt::testing::FakeClock;
using varnolt::testing::ScriptedTerminal;

using varnolt::fuzzing::check;
using varnolt::fuzzing::CheckingTerminal;
using varnolt::fuzzing::checkScreen;

// The top eight byte values stand for the extended keys, so that cursor
// movement, Delete and the history are reached; "\n" is Enter as well as 13.
int keyOf(std::uint8_t byte) {
  constexpr int kFirstExtendedByte = 0x100 - (varnolt::kKeyOtherExtended - varnolt::kKeyUp + 1);
  if (byte >= kFirstExtendedByte) return varnolt::kKeyUp + (byte - kFirstExtendedByte);
  if (byte == '\n') return varnolt::kKeyEnter;
  return byte;
}

void checkLine(const std::string& line, bool quoteTyped, const Screen& screen) {
  check(line.size() <= Console::kMaxLineLength, "line at most 255 characters");
  for (char ch : line) check(ch >= 32 && ch <= 126, "line holds printable ASCII only");
  // Rows are exactly 80 wide, so a wrapped echo reads on in the next row: the
  // line is part of its echo, and the echo has not scrolled away yet.
  std::string window;
  for (int r = 1; r <= Screen::kWindowRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) window += screen.at(r, c).ch;
  check(window.find(line) != std::string::npos, "the line is on the screen as echoed");
  // Only a quoted item keeps blanks at its ends or a comma; the history can
  // bring back any earlier line, so once a quote was typed this is not known.
  if (quoteTyped || line.empty()) return;
  check(line.front() != ' ', "no leading blank");
  check(line.back() != ' ', "no trailing blank outside quotes");
  check(line.find(',') == std::string::npos, "no comma outside quotes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  ScriptedTerminal keys;
  CheckingTerminal terminal(keys);
  FakeClock clock;
  Console console(terminal, clock);
  // The first bytes place the prompt anywhere in the window, a pending wrap included.
  console.moveCursor(1 + data[0] % Screen::kWindowRows, 1);
  console.printItem(std::string(data[1] % (Screen::kCols + 1), 'x'), Ending::kStay);
  console.setColour(static_cast<varnolt::Colour>(data[2]));

  std::vector<int> typed;
  for (std::size_t i = 3; i < size; ++i) typed.push_back(keyOf(data[i]));
  for (int key : typed) keys.press(key);

  try {
    for (;;) {
      const std::string line = console.readLine();
      const std::size_t used = typed.size() - keys.keysLeft();
      bool quoteTyped = false;
      for (std::size_t i = 0; i < used; ++i) quoteTyped = quoteTyped || typed[i] == '"';
      checkLine(line, quoteTyped, console.screen());
      checkScreen(console.screen());
    }
  } catch (const varnolt::ProgramExit&) {
  }
  checkScreen(console.screen());
  return 0;
}
