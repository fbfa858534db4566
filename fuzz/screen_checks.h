// What every fuzz target holds the screen model to, each time it is shown:
// the cursor inside the text window and row 25 never written.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/screen.h"
#include "fakes.h"

namespace varnolt::fuzzing {

inline void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

inline void checkScreen(const Screen& screen) {
  check(screen.row >= 1 && screen.row <= Screen::kWindowRows, "cursor row within 1-24");
  check(screen.col >= 1 && screen.col <= Screen::kCols + 1, "cursor column within 1-81");
  for (int c = 1; c <= Screen::kCols; ++c) {
    const Cell& cell = screen.at(Screen::kRows, c);
    check(cell.ch == ' ' && cell.colour == 7, "row 25 never written");
  }
}

// Checks every screen the console shows, then hands on to the scripted keys.
class CheckingTerminal final : public Terminal {
 public:
  explicit CheckingTerminal(testing::ScriptedTerminal& keys) : keys_(keys) {}
  void present(const Screen& screen) override {
    checkScreen(screen);
    keys_.present(screen);
  }
  std::optional<int> pollKey() override { return keys_.pollKey(); }
  int waitKey() override { return keys_.waitKey(); }
  void bell() override { keys_.bell(); }

 private:
  testing::ScriptedTerminal& keys_;
};

}  // namespace varnolt::fuzzing
