/*
 * Keeps a text screen in memory, with print zones, wrapping and scrolling, and reads edited lines
 * and keys from the terminal. Printing changes only screen_; the terminal is given it by
 * present(), which runs before each wait or key poll. newLine counts scrolls in scrolls_, which
 * editLine needs to find its starting row again after the screen has moved.
 */
#include "console/console.h"

#include <algorithm>

#include "console/keys.h"

namespace varnolt {
namespace {

constexpr int kZoneStarts[] = {1, 15, 29, 43, 57};
constexpr int kLastZone = 57;
// The column after a character is put in the last one. The line break waits until another
// character comes, so filling column 80 of the bottom row does not scroll by itself.
constexpr int kPendingWrap = Screen::kCols + 1;

// The reading rules for one item: a leading double quote takes the text up to
// the next double quote; otherwise the text runs to the first comma, less
// trailing blanks. Nothing but blanks may follow.
std::optional<std::string> parseItem(const std::string& typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  // A blank line is a valid, empty item, unlike the nullopt that makes readLine ask again.
  if (first == std::string::npos) return std::string();
  const std::string_view line = std::string_view(typed).substr(first);
  std::string_view item;
  std::string_view rest;
  if (line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    item = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
  } else {
    const std::size_t comma = line.find(',');
    item = line.substr(0, comma);
    // The rest begins with the comma itself, so even "a," is refused.
    rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma);
    item = item.substr(0, item.find_last_not_of(' ') + 1);
  }
  if (rest.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
  return std::string(item);
}

}  // namespace

Console::Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

void Console::clearScreen() {
  for (int r = 1; r <= Screen::kWindowRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) screen_.at(r, c) = Cell{' ', screen_.colour};
  screen_.row = 1;
  screen_.col = 1;
}

// Masking keeps the low five bits, so the stored value stays within 0 to 31.
void Console::setColour(Colour colour) {
  screen_.colour = static_cast<std::uint8_t>(static_cast<std::uint8_t>(colour) & 31);
}

// Clamping to the last column also means a pending wrap cannot be set from here, and one that was
// waiting is dropped.
void Console::moveCursor(int row, int col) {
  screen_.row = std::clamp(row, 1, Screen::kWindowRows);
  screen_.col = std::clamp(col, 1, Screen::kCols);
}

void Console::newLine() {
  screen_.col = 1;
  if (screen_.row < Screen::kWindowRows) {
    ++screen_.row;
    return;
  }
  // On the bottom row the window moves up by one and the cursor row stays. The new row is filled
  // with blanks in the current colour.
  for (int r = 1; r < Screen::kWindowRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) screen_.at(r, c) = screen_.at(r + 1, c);
  for (int c = 1; c <= Screen::kCols; ++c)
    screen_.at(Screen::kWindowRows, c) = Cell{' ', screen_.colour};
  ++scrolls_;
}

void Console::putChar(char ch) {
  if (screen_.col == kPendingWrap) newLine();
  screen_.at(screen_.row, screen_.col) = Cell{ch, screen_.colour};
  ++screen_.col;
}

void Console::printItem(std::string_view text, Ending ending) {
  // From column 75 there is room for 6 characters, so an item of 7 starts on a new line instead of
  // being split. From column 1 a longer item simply wraps.
  const int room = screen_.col == kPendingWrap ? 0 : Screen::kCols + 1 - screen_.col;
  if (static_cast<int>(text.size()) > room && screen_.col != 1) newLine();
  for (char ch : text) putChar(ch);
  switch (ending) {
    case Ending::kEndLine:
      newLine();
      break;
    case Ending::kStay:
      break;
    case Ending::kNextZone:
      if (screen_.col >= kLastZone) {
        newLine();
      } else {
        // The next zone start strictly past the cursor: column 15 goes on to 29. The check above
        // keeps the column below 57, so the search cannot run off the table.
        const int target =
            *std::upper_bound(std::begin(kZoneStarts), std::end(kZoneStarts), screen_.col);
        while (screen_.col < target) putChar(' ');
      }
      break;
  }
}

std::string Console::readLine() {
  for (;;) {
    printItem("? ", Ending::kStay);
    const std::string typed = editLine();
    newLine();
    if (std::optional<std::string> item = parseItem(typed)) return *item;
    newLine();
    printItem("Redo from start", Ending::kEndLine);
  }
}

// Edits the line in place on the screen. The echo is redrawn from where it
// starts after every change, so wrapping and scrolling follow the print rules.
std::string Console::editLine() {
  std::string line;
  std::size_t insertAt = 0;
  const int startRow = screen_.row;
  const int startCol = screen_.col;
  const long startScrolls = scrolls_;
  std::size_t shownLength = 0;

  const auto redraw = [&] {
    // Each scroll since editing began has moved the start of the echo up by one row.
    const int rowNow = startRow - static_cast<int>(scrolls_ - startScrolls);
    screen_.row = rowNow;
    screen_.col = startCol;
    for (char ch : line) putChar(ch);
    // Noted before the blanks below are written, so that it marks the end of the text and not of
    // the erased remainder.
    const int endRow = screen_.row;
    const int endCol = screen_.col;
    const long scrollsAtEnd = scrolls_;
    for (std::size_t i = line.size(); i < shownLength; ++i) {
      // One more character here would scroll the window just to print a blank.
      if (screen_.col == kPendingWrap && screen_.row == Screen::kWindowRows) break;
      putChar(' ');
    }
    shownLength = line.size();
    // Show the cursor at the insertion point; a cursor past column 80 sits on 80.
    const int top = startRow - static_cast<int>(scrollsAtEnd - startScrolls);
    // Counts cells from column 1 of the starting row. With the echo starting at column 3 and 80
    // characters before the insertion point, the offset is 82: one row down, column 3.
    const long offset = (startCol - 1) + static_cast<long>(insertAt);
    screen_.row = top + static_cast<int>(offset / Screen::kCols);
    screen_.col = static_cast<int>(offset % Screen::kCols) + 1;
    if (screen_.row > endRow || (screen_.row == endRow && screen_.col > endCol)) {
      screen_.row = endRow;
      screen_.col = std::min(endCol, Screen::kCols);
    }
    return std::pair{endRow, endCol};
  };

  // Browsing the history keeps the line being typed, to come back to it.
  std::size_t recalled = history_.size();
  std::string draft;

  std::pair<int, int> end = redraw();
  screen_.cursorVisible = true;
  for (;;) {
    present();
    const int key = terminal_.waitKey();
    if (key == kKeyEnter) break;
    if (isPrintableAscii(key)) {
      if (line.size() == kMaxLineLength) {
        terminal_.bell();
        continue;
      }
      line.insert(insertAt++, 1, static_cast<char>(key));
    } else if (key == kKeyBackspace || key == 127) {
      if (insertAt > 0) line.erase(--insertAt, 1);
    } else if (key == kKeyDelete) {
      if (insertAt < line.size()) line.erase(insertAt, 1);
    } else if (key == kKeyLeft) {
      if (insertAt > 0) --insertAt;
    } else if (key == kKeyRight) {
      if (insertAt < line.size()) ++insertAt;
    } else if (key == kKeyHome) {
      insertAt = 0;
    } else if (key == kKeyEnd) {
      insertAt = line.size();
    } else if (key == kKeyCtrlU) {
      line.clear();
      insertAt = 0;
    } else if (key == kKeyUp || key == kKeyDown) {
      if (key == kKeyUp ? recalled == 0 : recalled == history_.size()) continue;
      // Only the draft is saved. Changes made to a recalled line are lost on moving to another,
      // and the history entry itself stays as it was.
      if (recalled == history_.size()) draft = line;
      recalled += key == kKeyUp ? -1 : 1;
      line = recalled == history_.size() ? draft : history_[recalled];
      insertAt = line.size();
    } else {
      // Only printable ASCII goes into a line (the character table holds
      // nothing else): any other key is refused out loud, the line unchanged.
      terminal_.bell();
      continue;
    }
    end = redraw();
  }
  screen_.cursorVisible = false;
  // Blank lines and immediate repeats are not recorded, so each step through the history shows a
  // different line.
  if (line.find_first_not_of(' ') != std::string::npos &&
      (history_.empty() || history_.back() != line))
    history_.push_back(line);
  // Enter may be pressed with the cursor inside the text. Going to its end first lets the caller's
  // newLine land below the whole line.
  screen_.row = end.first;
  screen_.col = end.second;
  return line;
}

std::optional<int> Console::pollKey() {
  present();
  return terminal_.pollKey();
}

int Console::waitKey() {
  present();
  return terminal_.waitKey();
}

double Console::timeOfDay() { return clock_.timeOfDay(); }

void Console::waitSeconds(double seconds) {
  present();
  clock_.waitSeconds(seconds);
}

// The seed counts in hundredths, the rest cut off: 12.5 and 12.509 both become 1250 and give the
// same sequence. The final "| 1" matters because a zero state would yield zeros for good.
void Console::seedRandom(double seed) {
  // Any seed gives a well-mixed, non-zero state.
  std::uint64_t z =
      static_cast<std::uint64_t>(static_cast<long long>(seed * 100.0)) + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  randomState_ = (z ^ (z >> 31)) | 1;
}

double Console::nextRandom() {
  // xorshift64*: plenty for drawing quiz calls.
  randomState_ ^= randomState_ >> 12;
  randomState_ ^= randomState_ << 25;
  randomState_ ^= randomState_ >> 27;
  const std::uint64_t x = randomState_ * 0x2545f4914f6cdd1dULL;
  // The top 53 bits, as many as a double holds exactly, scaled by 2^-53. The result can be 0 but
  // stays below 1.
  return static_cast<double>(x >> 11) * 0x1.0p-53;
}

void Console::present() { terminal_.present(screen_); }

}  // namespace varnolt
