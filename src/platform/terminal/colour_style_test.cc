#include "platform/terminal/colour_style.h"

#include <gtest/gtest.h>

#include <ostream>

namespace varnolt {

void PrintTo(const CellStyle& s, std::ostream* os) {
  *os << "{fg " << s.foreground << (s.bold ? " bold" : "") << (s.blink ? " blink" : "") << "}";
}

namespace {

struct StyleCase {
  int colour;
  CellStyle withBright;
  CellStyle withoutBright;
};

TEST(CellStyle, MapsCgaColoursOntoTheTerminal) {
  const StyleCase cases[] = {
      {0, {0, false, false}, {0, false, false}},   // black
      {1, {4, false, false}, {4, false, false}},   // blue
      {2, {2, false, false}, {2, false, false}},   // green
      {3, {6, false, false}, {6, false, false}},   // cyan
      {4, {1, false, false}, {1, false, false}},   // red
      {5, {5, false, false}, {5, false, false}},   // magenta
      {6, {3, false, false}, {3, false, false}},   // brown
      {7, {7, false, false}, {7, false, false}},   // light grey
      {8, {8, false, false}, {0, true, false}},    // dark grey
      {9, {12, false, false}, {4, true, false}},   // light blue
      {11, {14, false, false}, {6, true, false}},  // light cyan
      {12, {9, false, false}, {1, true, false}},   // light red
      {14, {11, false, false}, {3, true, false}},  // yellow
      {15, {15, false, false}, {7, true, false}},  // bright white
      {16, {0, false, true}, {0, false, true}},    // blinking black
      {23, {7, false, true}, {7, false, true}},    // blinking light grey
      {30, {11, false, true}, {3, true, true}},    // blinking yellow
      {31, {15, false, true}, {7, true, true}},    // blinking bright white
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(cellStyle(c.colour, true), c.withBright);
    EXPECT_EQ(cellStyle(c.colour, false), c.withoutBright);
  }
}

}  // namespace
}  // namespace varnolt
