/*
 * Runs keyingDisplay over the built-in table with two lists of idents: the first compares the
 * finished rows blank for blank, the second the remaining fields, including conversions cut short.
 * The PrintTo overloads stand outside the unnamed namespace, beside the types they print, because
 * googletest finds them by argument-dependent lookup. Every check prints the ident, as one loop
 * runs all the cases of a test.
 */
#include "morse/keying_display.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace varnolt {

// The quotes make blanks at either end of a row visible in a failure message; "+" and "-" tell the
// two lines apart.
void PrintTo(const DisplayRow& row, std::ostream* out) {
  *out << (row.line == DisplayLine::kPositive ? "+" : "-") << '"' << row.text << '"';
}
// The flags print as 1 and 0, so {1, 0} means that only the positive may be sounded.
void PrintTo(const Playability& playability, std::ostream* out) {
  *out << "{" << playability.positive << ", " << playability.negative << "}";
}

namespace {

constexpr DisplayLine kPositive = DisplayLine::kPositive;
constexpr DisplayLine kNegative = DisplayLine::kNegative;

// Rows are listed in the order they are laid: positive, negative, an empty row, then any notes.
// The demonstration ident stops after its two lines.
struct RowsCase {
  const char* ident;
  std::vector<DisplayRow> rows;
};

// The display as it stands on the screen: copies as the layout allows, a
// piece that does not fit the rest of a row starting the next, a keying line
// longer than a row going on in the next.
TEST(KeyingDisplay, LaysTheRowsOutAsTheScreenShowsThem) {
  // clang-format off
  const RowsCase cases[] = {
    {"E", {
      {kPositive, " _    ?    _    ?    _    ?    ... ."},
      {kNegative, "  ____?____ ____?____ ____?____... ."},
      {kNegative, ""}}},
    {"X=", {
      {kPositive, "    ___ _ _ ___    ____?____    ___ _ _ ___    ... ."},
      {kNegative, "____   _ _ _   ____    ?    ____   _ _ _   ____... ."},
      {kNegative, ""},
      {kNegative, "(If you entered a suspected negative, the first and/or last dash may be a dot)"}}},
    {"KRT", {
      {kPositive, " ___ _ ___   _ ___ _   ___    ?    ___ _ ___   _ ___ _   ___    ?    ... ."},
      {kNegative, "    _ _   ___ _   _ ___   ____?____   _ _   ___ _   _ ___   ____?____... ."},
      {kNegative, ""},
      {kNegative, "              (enter 'a' to confirm your answer)"}}},
    {"A++B", {
      {kPositive, " _ ___  ___ _ _ _    ?    _ ___  ___ _ _ _    ?    _ ___  ___ _ _ _    ?    "},
      {kPositive, "... ."},
      {kNegative, "  _   __   _ _ _ ____?____ _   __   _ _ _ ____?____ _   __   _ _ _ ____?____"},
      {kNegative, "... ."},
      {kNegative, ""}}},
    {"MORSE CODE 0", {
      {kPositive, " "},
      {kPositive, "___ ___   ___ ___ ___   _ ___ _   _ _ _   _      ___ _ ___ _   ___ ___ ___   ___"},
      {kPositive, " _ _   _      ___ ___ ___ ___ ___    ?    ... ."},
      {kNegative, " "},
      {kNegative, "   _   ___   _   _   ___ _   _ ___ _ _ ___ ______   _ _   _ ___   _   _   ___   "},
      {kNegative, "_ _ ___ ______   _   _   _   _   ____?____... ."},
      {kNegative, ""}}},
    // The demonstration's short form: the two lines, no copies.
    {"VUN  SIMA", {
      {kPositive, " _ _ _ ___   _ _ ___   ___ _         _ _ _   _ _   ___ ___   _ ___"},
      {kNegative, "      _ _ _   ___ _ _   ___   _ _________ _ _ ___ _ ___   _   ___ _   "}}},
  };
  // clang-format on
  for (const RowsCase& c : cases) {
    // Length decides the copies. "E" (1 unit) and "A++B" (16) are below 17 and get three, "KRT"
    // (25) gets two. "X=" is 16 units with its end blanks, but the DAID adds 35, and 51 leaves one
    // further copy without a marker. "MORSE CODE 0" (113) is over 60 and is not repeated. For
    // "A++B" the pieces fill 76 columns, so the five-column trailer moves to a new row.
    const KeyingDisplay display = keyingDisplay(builtInMorseTable(), c.ident);
    // An unknown character would also leave the rows empty, so this check names the cause when the
    // next one fails.
    EXPECT_EQ(display.unknownAt, std::nullopt) << c.ident;
    EXPECT_EQ(display.rows, c.rows) << c.ident;
  }
}

struct StateCase {
  const char* ident;
  std::optional<std::size_t> unknownAt;
  // Stays empty when the very first character is unknown, since the marks are then not examined.
  std::optional<Playability> playability;
  // Taken from the last character before any lookup, which is why "b=" has it set although nothing
  // was converted.
  bool daid;
  const char* positiveLine;
  // Filled only after a complete conversion: "Ab" keeps the positive "_ ___" of its "A" but has no
  // negative.
  const char* negativeLine;
};

// What playback may sound, and what a conversion abandoned at a character
// the table lacks leaves behind.
TEST(KeyingDisplay, TellsWhatMaySoundAndWhereItStopped) {
  // clang-format off
  const StateCase cases[] = {
    {"E",     std::nullopt, Playability{true, true},   false, "_",                   " "},
    {"X=",    std::nullopt, Playability{true, true},   true,  " ___ _ _ ___    ",    "_   _ _ _   ____"},
    {"CQ CQ", std::nullopt, Playability{true, false},  false,
     "___ _ ___ _   ___ ___ _ ___      ___ _ ___ _   ___ ___ _ ___",
     "   _ _   _ ___   _   _ _   ______   _ _   _ ___   _   _ _   "},
    {"A++B",  std::nullopt, Playability{false, false}, false, "_ ___  ___ _ _ _",    " _   __   _ _ _ "},
    {"Ab",    1,            Playability{true, true},   false, "_ ___",               ""},
    {"bA",    0,            std::nullopt,              false, "",                    ""},
    {"b=",    0,            std::nullopt,              true,  "",                    ""},
    {"",      0,            std::nullopt,              false, "",                    ""},
  };
  // clang-format on
  for (const StateCase& c : cases) {
    // The blank in "CQ CQ" rules out the negative, and the second "+" of "A++B" follows another
    // mark, which rules out both. In "Ab" the scan ends before index 1, so both flags keep their
    // initial true.
    const KeyingDisplay display = keyingDisplay(builtInMorseTable(), c.ident);
    EXPECT_EQ(display.unknownAt, c.unknownAt) << c.ident;
    EXPECT_EQ(display.playability, c.playability) << c.ident;
    EXPECT_EQ(display.daid, c.daid) << c.ident;
    EXPECT_EQ(display.positiveLine, c.positiveLine) << c.ident;
    EXPECT_EQ(display.negativeLine, c.negativeLine) << c.ident;
    // Rows exist exactly when the whole ident was converted; the empty ident counts as stopped at
    // 0.
    EXPECT_EQ(display.rows.empty(), c.unknownAt.has_value()) << c.ident;
  }
}

}  // namespace
}  // namespace varnolt
