// A small driver for the terminal front end, for checking it by eye or from a
// tmux script: draws every colour, echoes key codes, and leaves on 'q' showing
// its last screen. 'n' shows a notice. Exit status 0 after 'q'.
#include <iostream>
#include <string>

#include "platform/exit_request.h"
#include "platform/terminal/ncurses_terminal.h"

namespace varnolt {
namespace {

void put(Screen& screen, int row, int col, const std::string& text, int colour) {
  for (char ch : text) {
    if (col > Screen::kCols) break;
    Cell& cell = screen.at(row, col++);
    cell.ch = ch;
    cell.colour = static_cast<std::uint8_t>(colour);
  }
}

void clearRow(Screen& screen, int row) {
  for (int c = 1; c <= Screen::kCols; ++c) screen.at(row, c) = Cell{};
}

constexpr int kKeyRow = 6;
constexpr int kLastKeyRow = 20;

Screen demoScreen() {
  Screen screen;
  put(screen, 1, 1, "TERMINAL DEMO", 15);
  for (int n = 0; n < 16; ++n) {
    const std::string label = (n < 10 ? "C0" : "C") + std::to_string(n) + " ";
    put(screen, 2, 1 + 5 * n, label, n);
    put(screen, 3, 1 + 5 * n, label, 16 + n);
  }
  put(screen, 4, 1, "row 24 ends in E; row 25 of the model must not show", 7);
  put(screen, kKeyRow, 1, "keys:", 11);
  put(screen, 24, 80, "E", 14);
  put(screen, 25, 1, "ROW25", 15);  // never shown: the program does not write row 25
  screen.row = kKeyRow;
  screen.col = 7;
  screen.cursorVisible = true;
  return screen;
}

int run() {
  std::string error;
  auto terminal = NcursesTerminal::open(&error);
  if (!terminal) {
    std::cerr << "terminal_demo: " << error << '\n';
    return 2;
  }
  Screen screen = demoScreen();
  for (;;) {
    terminal->present(screen);
    const int key = terminal->waitKey();
    if (key == 'q') break;
    if (key == 'n') terminal->notice("Sound is off: this is a notice");
    const std::string code = std::to_string(key) + " ";
    if (screen.col + static_cast<int>(code.size()) > Screen::kCols) {  // on to the next row
      screen.row = screen.row < kLastKeyRow ? screen.row + 1 : kKeyRow;
      clearRow(screen, screen.row);
      screen.col = 1;
    }
    put(screen, screen.row, screen.col, code, 15);
    screen.col += static_cast<int>(code.size());
  }
  put(screen, screen.row + 2, 1, "  Thanks for using the demo!", 15);
  screen.cursorVisible = false;
  terminal->present(screen);
  terminal->closeShowing(screen);
  return 0;
}

}  // namespace
}  // namespace varnolt

int main() {
  varnolt::installExitSignals();
  try {
    return varnolt::run();
  } catch (const varnolt::ProgramExit& exit) {
    return exit.status;
  }
}
