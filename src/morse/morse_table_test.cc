/*
 * Checks the built-in table's order, patterns and lookups, then feeds small texts to
 * readMorseTable to pin down how items are split and where reading ends. Rows are numbered from 1,
 * so the key of row i is character i - 1 of a key string.
 */
#include "morse/morse_table.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(MorseTable, BuiltInTextHas39RowsInOrder) {
  const MorseTable table = readMorseTable();
  ASSERT_EQ(table.rowCount, 39);
  const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 =+";
  for (int i = 1; i <= 39; ++i) EXPECT_EQ(table.row(i).key, keys.substr(i - 1, 1)) << i;
  EXPECT_EQ(table.row(36).pattern, "___ ___ ___ ___ ___");
  EXPECT_EQ(table.row(37).pattern, "");
  EXPECT_EQ(table.row(40).key, "END");  // the end row is stored but not counted
}

TEST(MorseTable, PatternsAreDotsAndDashesOneUnitApart) {
  const MorseTable table = readMorseTable();
  for (int i = 1; i <= 36; ++i) {
    const std::string& p = table.row(i).pattern;
    // Padding lets the first and last marks match like the inner ones. Dashes become dots, then
    // neighbouring dots merge: " _ ___ " turns into " _ _ " and then " _ ". A wrong mark length or
    // gap leaves something else. Rows 37 to 39 are left out because " " and "=" have empty
    // patterns.
    std::string normalised = " " + p + " ";
    for (std::size_t at; (at = normalised.find(" ___ ")) != std::string::npos;)
      normalised.replace(at, 5, " _ ");
    for (std::size_t at; (at = normalised.find(" _ _ ")) != std::string::npos;)
      normalised.replace(at, 5, " _ ");
    EXPECT_EQ(normalised, " _ ") << table.row(i).key << " '" << p << "'";
  }
}

struct LookupCase {
  const char* key;
  const char* pattern;  // nullptr: not in the table
};

TEST(MorseTable, LookupIsExact) {
  const MorseTable table = readMorseTable();
  const LookupCase cases[] = {{"A", "_ ___"},  {"E", "_"},     {"=", ""},      {" ", ""},
                              {"+", "_"},      {"a", nullptr}, {"b", nullptr}, {",", nullptr},
                              {"AB", nullptr}, {"", nullptr}};
  for (const LookupCase& c : cases) {
    const std::string* found = findPattern(table, c.key);
    if (c.pattern == nullptr) {
      EXPECT_EQ(found, nullptr) << c.key;
    } else {
      // Must be an ASSERT: the next line dereferences the pointer.
      ASSERT_NE(found, nullptr) << c.key;
      EXPECT_EQ(*found, c.pattern) << c.key;
    }
  }
}

TEST(MorseTable, ReadingStopsAtTheFirstKeyThatIsNotOneCharacter) {
  // "BB" is stored in slot 2 as the end row, and "C" after it is not read into the table.
  const MorseTable table = readMorseTable(" A,\"_ ___\", BB,\"x\", C,\"___ _ ___ _\"\n");
  EXPECT_EQ(table.rowCount, 1);
  EXPECT_EQ(table.row(2).key, "BB");
}

TEST(MorseTable, ItemRulesQuotesAndTrimming) {
  // Covers a comma kept inside quotes, blanks dropped around items, a line end straight after a
  // comma, and a quoted blank that survives as a key.
  const MorseTable table = readMorseTable("  Q ,  \"a, b\"  ,\n\" \",plain text  \nEND,\"\"");
  ASSERT_EQ(table.rowCount, 2);
  EXPECT_EQ(table.row(1).key, "Q");
  EXPECT_EQ(table.row(1).pattern, "a, b");
  EXPECT_EQ(table.row(2).key, " ");
  EXPECT_EQ(table.row(2).pattern, "plain text");
}

TEST(MorseTable, TextLongerThanTheTableIsCutAtItsLastSlot) {
  // Of the 60 pairs, the 50th lands in the last slot and is treated as the end row, which leaves
  // 49 counted.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "X,\"_\",";
  const MorseTable table = readMorseTable(text);
  EXPECT_EQ(table.rowCount, MorseTable::kCapacity - 1);
}

}  // namespace
}  // namespace varnolt
