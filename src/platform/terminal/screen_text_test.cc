/*
 * Paints short runs of text onto a default screen and compares the whole string made from it. The
 * table cases use brief symbols for the codes to show where each one is placed, while the last
 * test checks the real escape sequences.
 */
#include "platform/terminal/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

struct Run {
  int row;
  int col;
  std::string text;
  int colour;
};

// Rows and columns count from 1, cells outside the runs keep their defaults, and a later run
// overwrites an earlier one.
Screen screenWith(const std::vector<Run>& runs) {
  Screen screen;
  for (const Run& run : runs) {
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      Cell& cell = screen.at(run.row, run.col + static_cast<int>(i));
      cell.ch = run.text[i];
      cell.colour = static_cast<std::uint8_t>(run.colour);
    }
  }
  return screen;
}

struct TextCase {
  const char* name;
  std::vector<Run> runs;
  bool brightPalette;
  std::string expected;  // with "R" for reset, "B" bold, "K" blink, "<n>" colour n
};

// Readable stand-ins for the escape codes, so the expected texts stay short.
SgrCodes symbolicCodes(bool brightPalette) {
  SgrCodes codes;
  for (int n = 0; n < 16; ++n) {
    // Without the bright palette entries 8-15 stay empty, so a style that wrongly picked one would
    // lack its colour in the result.
    if (n < 8 || brightPalette) {
      codes.foreground[static_cast<std::size_t>(n)] = "<" + std::to_string(n) + ">";
    }
  }
  codes.bold = "B";
  codes.blink = "K";
  codes.reset = "R";
  codes.brightPalette = brightPalette;
  return codes;
}

TEST(ScreenText, PrintsRowsWithTheirColours) {
  // Runs use the console's colour numbers and the expected texts ANSI ones, so 14 appears as <11>.
  // Colour 30 is 16 + 14, where the 16 adds blink; without the bright palette its 11 becomes bold
  // with 11 - 8 = 3.
  const TextCase cases[] = {
      {"blank screen prints nothing", {}, true, ""},
      {"one grey line", {{1, 1, "Hello", 7}}, true, "R<7>HelloR\n"},
      {"blank rows above kept, below dropped",
       {{3, 1, "  Thanks for using VARNOLT!", 15}},
       true,
       "\n\n  R<15>Thanks for using VARNOLT!R\n"},
      {"blanks between words keep the colour", {{1, 1, "a b  c", 14}}, true, "R<11>a b  cR\n"},
      {"colour changes within a row",
       {{1, 1, "? ", 7}, {1, 3, "abc", 15}},
       true,
       "R<7>? R<15>abcR\n"},
      {"trailing blanks trimmed", {{1, 1, "x   ", 7}, {1, 70, "   ", 14}}, true, "R<7>xR\n"},
      {"blinking bright", {{1, 1, "!", 30}}, true, "RK<11>!R\n"},
      {"bold stands in for the bright palette",
       {{1, 1, "!", 30}, {1, 2, "g", 7}},
       false,
       "RBK<3>!R<7>gR\n"},
      {"row 25 is not part of the window", {{25, 1, "status", 7}}, true, ""},
      {"last column kept", {{2, 80, "z", 7}}, true, "\n" + std::string(79, ' ') + "R<7>zR\n"},
      {"unprintable bytes shown as ?", {{1, 1, std::string("a\x01\xe9"), 7}}, true, "R<7>a??R\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screenText(screenWith(c.runs), symbolicCodes(c.brightPalette)), c.expected);
  }
}

TEST(ScreenText, AnsiCodes) {
  const std::string esc = "\x1b[";
  // Colour 11 maps to ANSI 14, written as 90 + 6 = 96, and 16 + 4 to blink with ANSI 1, written as
  // 31.
  EXPECT_EQ(screenText(screenWith({{1, 1, "ab", 11}, {1, 3, "c", 16 + 4}}), ansiSgrCodes(true)),
            esc + "0m" + esc + "96mab" + esc + "0m" + esc + "5m" + esc + "31mc" + esc + "0m\n");
  EXPECT_EQ(screenText(screenWith({{1, 1, "y", 14}}), ansiSgrCodes(false)),
            esc + "0m" + esc + "1m" + esc + "33my" + esc + "0m\n");
}

}  // namespace
}  // namespace varnolt
