// The 80x25 text screen the program draws on: a character and a colour per cell,
// the cursor and the colour in force. The terminal only ever renders this model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnolt {

// The characters a cell shows as themselves: printable ASCII.
constexpr bool isPrintableAscii(int ch) { return ch >= 32 && ch <= 126; }

struct Cell {
  char ch = ' ';
  std::uint8_t colour = 7;  // 0-15 steady, 16-31 the same blinking

  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kWindowRows = 24;  // rows 1-24 scroll; row 25 is never written

  std::array<Cell, kRows * kCols> cells{};
  int row = 1;  // 1-based
  int col = 1;  // 1-based; 81 means a wrap is pending
  std::uint8_t colour = 7;
  bool cursorVisible = false;  // shown while a line is being typed

  Cell& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * kCols + (c - 1))]; }
  const Cell& at(int r, int c) const {
    return cells[static_cast<std::size_t>((r - 1) * kCols + (c - 1))];
  }

  // Text of every row (trailing blanks kept), a colour map with one symbol per cell
  // (0-9 then a-v for colours 10-31) and the cursor; what golden files hold.
  std::string dump() const;
};

}  // namespace varnolt
