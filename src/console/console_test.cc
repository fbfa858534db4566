/*
 * Runs a Console against a scripted terminal and a fake clock, then checks the text it returns and
 * the screen model it leaves. Print and line-reading behaviour is held in tables, with one
 * parameterised test body per table. Scrolling, clearing, long echoes, recall, colour and random
 * numbers have tests of their own. Keys are queued on the terminal before readLine is called, so a
 * read finds its whole script waiting. No test looks at what the terminal was asked to show; the
 * checks go to the console's screen, to returned values and to the count of bells.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "fakes.h"

namespace varnolt {
namespace {

using testing::FakeClock;
using testing::ScriptedTerminal;
using testing::screenText;

// One printItem call. A case lists several because the cursor state left by one item decides where
// the next one lands.
struct Item {
  std::string text;
  Ending ending;
};

// The length of rows sets how many screen rows are compared, so a trailing "" entry asserts that
// the row below the text is blank. A col of 81 means the row is full and the wrap is still
// pending.
struct PrintCase {
  const char* name;
  std::vector<Item> items;
  std::vector<std::string> rows;  // expected rows 1.., trailing blanks trimmed
  int row, col;                   // expected cursor afterwards
};

// Fills a row exactly, which leaves the cursor at the pending column 81 and not on the next row.
const std::string k80(80, 'x');
// Leaves one free cell, at column 80: a one-character item still fits there, while "ab" has to
// start on the next row.
const std::string k79(79, 'x');

// clang-format off
const PrintCase kPrintCases[] = {
  {"stay_then_end",      {{"AB", Ending::kStay}, {"CD", Ending::kEndLine}}, {"ABCD", ""}, 2, 1},
  {"zones",              {{"", Ending::kNextZone}, {"a", Ending::kNextZone}, {"b", Ending::kNextZone},
                          {"c", Ending::kNextZone}, {"d", Ending::kStay}},
                         {"              a             b             c             d"}, 1, 58},
  {"zone_from_57_is_new_line", {{std::string(56, '.'), Ending::kStay}, {"z", Ending::kNextZone}},
                         {std::string(56, '.') + "z", ""}, 2, 1},
  {"zone_skips_to_next", {{std::string(15, '.'), Ending::kNextZone}}, {std::string(15, '.')}, 1, 29},
  {"pending_wrap_end_moves_one_row", {{k80, Ending::kEndLine}, {"n", Ending::kStay}},
                         {k80, "n"}, 2, 2},
  {"pending_wrap_next_char_wraps", {{k80, Ending::kStay}, {"n", Ending::kStay}}, {k80, "n"}, 2, 2},
  {"item_that_does_not_fit_starts_new_line", {{k79, Ending::kStay}, {"ab", Ending::kEndLine}},
                         {k79, "ab", ""}, 3, 1},
  {"item_that_just_fits", {{k79, Ending::kStay}, {"a", Ending::kStay}}, {k79 + "a"}, 1, 81},
  {"long_item_at_column_1_wraps", {{k80 + "yy", Ending::kEndLine}}, {k80, "yy", ""}, 3, 1},
  {"empty_item_never_moves", {{k80, Ending::kStay}, {"", Ending::kStay}}, {k80}, 1, 81},
};
// clang-format on

std::vector<std::string> rowsOf(const Screen& screen, std::size_t count) {
  // Reads the first count rows from the model. Rows and columns are 1-based here, as in
  // Screen::at.
  std::vector<std::string> rows;
  for (int r = 1; r <= static_cast<int>(count); ++r) {
    std::string line;
    for (int c = 1; c <= Screen::kCols; ++c) line += screen.at(r, c).ch;
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased and the row compares equal to "".
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

class PrintTest : public ::testing::TestWithParam<PrintCase> {};

// Text and cursor are checked separately because a pending wrap does not show in the text: 80
// characters look the same whether the cursor is at 1,81 or 2,1.
TEST_P(PrintTest, PlacesTextAndCursor) {
  const PrintCase& c = GetParam();
  ScriptedTerminal terminal;
  FakeClock clock;
  Console console(terminal, clock);
  // The items share one console, so a pending wrap or zone position carries over. In "zones" the
  // empty item moves from column 1 to 15, "a" goes there and ends at 29, and "d" at 57 leaves the
  // cursor at 58.
  for (const Item& item : c.items) console.printItem(item.text, item.ending);
  EXPECT_EQ(rowsOf(console.screen(), c.rows.size()), c.rows);
  EXPECT_EQ(console.screen().row, c.row);
  EXPECT_EQ(console.screen().col, c.col);
}

// The case name becomes part of the test name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Console, PrintTest, ::testing::ValuesIn(kPrintCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Console, EndingRow24ScrollsRowsOneTo24AndLeavesRow25) {
  ScriptedTerminal terminal;
  FakeClock clock;
  Console console(terminal, clock);
  console.setColour(Colour::kYellow);
  // The first 23 line ends just move down. The 24th comes on row 24 and scrolls once, so "row1" is
  // lost and the cursor stays on row 24.
  for (int r = 1; r <= 24; ++r) console.printItem("row" + std::to_string(r), Ending::kEndLine);
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.at(1, 4).ch, '2');   // "row2" moved up to row 1
  EXPECT_EQ(screen.at(23, 4).ch, '2');  // "row24" on row 23
  EXPECT_EQ(screen.at(24, 1).ch, ' ');
  EXPECT_EQ(screen.at(24, 1).colour, 14);  // the new row takes the colour in force
  EXPECT_EQ(screen.at(25, 1).ch, ' ');
  EXPECT_EQ(screen.at(25, 1).colour, 7);
  EXPECT_EQ(screen.row, 24);
}

// Row 24 takes the new colour 11, while row 25 keeps the default 7 because it lies outside the
// window that is cleared.
TEST(Console, ClearScreenBlanksInColourInForceAndHomesTheCursor) {
  ScriptedTerminal terminal;
  FakeClock clock;
  Console console(terminal, clock);
  console.printItem("text", Ending::kEndLine);
  console.setColour(Colour::kLightCyan);
  console.clearScreen();
  EXPECT_EQ(console.screen().at(1, 1).ch, ' ');
  EXPECT_EQ(console.screen().at(24, 80).colour, 11);
  EXPECT_EQ(console.screen().at(25, 80).colour, 7);
  EXPECT_EQ(console.screen().row, 1);
  EXPECT_EQ(console.screen().col, 1);
}

// keys may hold several typed lines, since a refused line is asked for again within the same
// readLine call. redos counts those repeats.
struct ReadCase {
  const char* name;
  std::vector<int> keys;
  std::string delivered;
  int redos;
  int bells = 0;  // keys refused
};

// Turns text into key codes, with a newline standing for Enter (13).
std::vector<int> typed(std::string_view text) {
  std::vector<int> keys;
  // The cast through unsigned char keeps bytes above 127 positive where char is signed: \xc3 must
  // arrive as 195, not as -61.
  for (char c : text)
    keys.push_back(c == '\n' ? int{kKeyEnter} : int{static_cast<unsigned char>(c)});
  return keys;
}

// Lets a table entry join typed text and special keys in the order they are pressed. The left side
// is taken by value, so appending leaves the caller's vector alone.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// clang-format off
const ReadCase kReadCases[] = {
  {"plain",                typed("KRT\n"),               "KRT",        0},
  {"leading_trailing",     typed("   end   \n"),         "end",        0},
  {"blanks_only",          typed("    \n"),              "",           0},
  {"quoted_keeps_blanks",  typed("  \" A, B \"  \n"),    " A, B ",     0},
  {"quote_runs_to_end",    typed("\"AB  \n"),            "AB  ",       0},
  {"quote_in_middle",      typed("AB\"C\n"),             "AB\"C",      0},
  {"comma_redo",           typed("A,B\nE\n"),            "E",          1},
  {"trailing_comma_redo",  typed("A,\nE\n"),             "E",          1},
  {"after_quote_redo",     typed("\"A\"B\n\"A\"  \n"),   "A",          1},
  {"backspace",            typed("KRX") + std::vector<int>{kKeyBackspace} + typed("T\n"), "KRT", 0},
  {"left_insert",          typed("KT") + std::vector<int>{kKeyLeft} + typed("R\n"), "KRT", 0},
  {"home_delete_end",      typed("XKR") + std::vector<int>{kKeyHome, kKeyDelete, kKeyEnd} +
                           typed("T\n"), "KRT", 0},
  {"ctrl_u",               typed("junk") + std::vector<int>{kKeyCtrlU} + typed("E\n"), "E", 0},
  // Outside printable ASCII: the bell for each, the line unchanged (an "é"
  // typed in UTF-8 is two bytes).
  {"non_printables_refused", std::vector<int>{'E', 9, 27, 200, kKeyUp, kKeyOtherExtended, 1} +
                           typed("\n"), "E", 0, 5},
  {"utf8_refused",         typed("A\xc3\xa9\n"),          "A",          0, 2},
  {"full_line_refuses",    typed(std::string(256, 'E') + "\n"), std::string(255, 'E'), 0, 1},
  {"backspace_at_start",   std::vector<int>{kKeyBackspace, kKeyLeft} + typed("E\n"), "E", 0},
};
// clang-format on

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

// Checks the returned line, the bells and the number of repeats together, so a key that is refused
// without a bell or a line that is wrongly accepted shows up.
TEST_P(ReadTest, DeliversTheItem) {
  const ReadCase& c = GetParam();
  ScriptedTerminal terminal;
  for (int key : c.keys) terminal.press(key);
  FakeClock clock;
  Console console(terminal, clock);
  EXPECT_EQ(console.readLine(), c.delivered);
  EXPECT_EQ(terminal.bells(), c.bells);
  const std::string text = screenText(console.screen());
  int redos = 0;
  // Moving on by one after a match makes the loop find the next message and stop at npos. "A,B"
  // then "E" gives one match.
  for (std::size_t at = text.find("Redo from start"); at != std::string::npos;
       at = text.find("Redo from start", at + 1))
    ++redos;
  EXPECT_EQ(redos, c.redos);
}

INSTANTIATE_TEST_SUITE_P(Console, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Of the 300 characters the last 45 are refused, yet Enter must still be accepted on the full
// line.
TEST(Console, ReadLineStopsAt255CharactersAndWrapsTheEcho) {
  ScriptedTerminal terminal;
  terminal.type(std::string(300, 'E') + "\n");
  FakeClock clock;
  Console console(terminal, clock);
  EXPECT_EQ(console.readLine(), std::string(255, 'E'));
  const std::string text = screenText(console.screen());
  // "? " and 255 characters: rows of 80, 80, 80 and 17.
  EXPECT_EQ(text.substr(0, 82), "? " + std::string(78, 'E') + "\n" + "E");
  // The 257 echoed cells end on row 4, and Enter moves the cursor to the start of row 5.
  EXPECT_EQ(console.screen().row, 5);
  EXPECT_EQ(console.screen().col, 1);
}

TEST(Console, EchoThatWrapsOnRow24ScrollsAndStaysWhole) {
  ScriptedTerminal terminal;
  FakeClock clock;
  Console console(terminal, clock);
  // Starting on the bottom row of the window makes the first wrap scroll: "? " and 100 letters
  // need 102 cells, 80 and then 22.
  console.moveCursor(24, 1);
  const std::string line = std::string(100, 'A');
  terminal.type(line);
  // Home and Delete change the line at its front, after the scroll has moved that front up a row.
  // The echo has to be redrawn from the new place, and its last cell blanked, to leave 78 and 21
  // letters.
  terminal.press(kKeyHome);
  terminal.press(kKeyDelete);
  terminal.type("\n");
  EXPECT_EQ(console.readLine(), std::string(99, 'A'));
  const std::string text = screenText(console.screen());
  EXPECT_NE(text.find("? " + std::string(78, 'A') + "\n" + std::string(21, 'A') + "\n"),
            std::string::npos)
      << text;
}

// Keys pressed once "E" is on the line, and the line that Enter then returns.
struct RecallCase {
  std::vector<int> keys;  // pressed after typing "E" on a fresh line
  std::string delivered;
};

TEST(Console, UpAndDownRecallEarlierLines) {
  // clang-format off
  const RecallCase cases[] = {
    {{kKeyUp},                                  "X="},
    {{kKeyUp, kKeyUp},                          "KRT"},
    {{kKeyUp, kKeyUp, kKeyUp, kKeyUp},          "KRT"},  // stops at the oldest
    {{kKeyUp, kKeyDown},                        "E"},    // back to what was being typed
    {{kKeyDown},                                "E"},
    {{kKeyUp, kKeyUp, kKeyDown, kKeyBackspace}, "X"},    // a recalled line can be edited
  };
  // clang-format on
  for (const RecallCase& c : cases) {
    // A fresh console for each case, because the recall list lives in the console and would grow
    // from case to case.
    ScriptedTerminal terminal;
    FakeClock clock;
    Console console(terminal, clock);
    // Blank lines and a repeat of the last line are not kept.
    terminal.type("KRT\n   \nX=\nX=\n");
    // Takes in the four lines, which leaves two to recall: "KRT" and the newer "X=".
    for (int i = 0; i < 4; ++i) console.readLine();
    // Typed before the recall keys, so that going Down past the newest line has something to come
    // back to.
    terminal.type("E");
    for (int key : c.keys) terminal.press(key);
    terminal.type("\n");
    EXPECT_EQ(console.readLine(), c.delivered) << c.keys.size() << " keys";
  }
}

// The prompt takes columns 1 and 2, so the first typed character is in column 3.
TEST(Console, EchoIsInTheColourInForce) {
  ScriptedTerminal terminal;
  terminal.type("E\n");
  FakeClock clock;
  Console console(terminal, clock);
  console.setColour(Colour::kBrightWhite);
  console.readLine();
  EXPECT_EQ(console.screen().at(1, 1).ch, '?');
  EXPECT_EQ(console.screen().at(1, 3).ch, 'E');
  EXPECT_EQ(console.screen().at(1, 3).colour, 15);
}

TEST(Console, RandomNumbersAreFractionsAndFollowTheSeed) {
  ScriptedTerminal terminal;
  FakeClock clock;
  // Both consoles share a terminal and a clock but hold their own random state, so equal draws can
  // come only from the equal seeds.
  Console a(terminal, clock), b(terminal, clock);
  a.seedRandom(1234.56);
  b.seedRandom(1234.56);
  for (int i = 0; i < 1000; ++i) {
    const double x = a.nextRandom();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    ASSERT_EQ(x, b.nextRandom());
  }
  // Seeds that differ by a hundredth must count as different. b starts again from its new seed
  // while a goes on to its 1001st draw.
  b.seedRandom(1234.57);
  EXPECT_NE(a.nextRandom(), b.nextRandom());
}

}  // namespace
}  // namespace varnolt
