// The text console the program logic talks to: print rules, line reading,
// keys, time, random numbers. It keeps the screen model; the terminal behind
// the seam only renders it, and only when the program is about to wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour.h"
#include "console/screen.h"
#include "console/seam.h"

namespace varnolt {

enum class Ending {
  kEndLine,   // cursor to column 1 of the next row (scrolling on row 24)
  kStay,      // cursor stays behind the text
  kNextZone,  // cursor to the next print zone (columns 1, 15, 29, 43, 57)
};

class Console {
 public:
  static constexpr std::size_t kMaxLineLength = 255;

  Console(Terminal& terminal, Clock& clock);

  void clearScreen();
  void setColour(Colour colour);
  void moveCursor(int row, int col);
  void printItem(std::string_view text, Ending ending);

  // Shows "? ", lets the user edit a line and returns it by the reading rules
  // (leading and trailing blanks dropped, double quotes, a comma asks again).
  // Up and Down recall the lines typed earlier in this run.
  std::string readLine();
  // Never waits: the next key, or nothing.
  std::optional<int> pollKey();
  // Waits without spinning for one key (the same as polling until one comes).
  int waitKey();

  double timeOfDay();
  void waitSeconds(double seconds);
  void seedRandom(double seed);
  double nextRandom();

  const Screen& screen() const { return screen_; }
  // Shows the model now; the console does this itself before every wait.
  void present();

 private:
  void newLine();
  void putChar(char ch);
  std::string editLine();

  Terminal& terminal_;
  Clock& clock_;
  Screen screen_;
  std::uint64_t randomState_ = 0x9e3779b97f4a7c15ULL;
  long scrolls_ = 0;                  // rows scrolled so far, so an echo can follow its text up
  std::vector<std::string> history_;  // typed lines, oldest first; never written anywhere
};

}  // namespace varnolt
