// The character table: every character an ident may hold and its keying
// pattern ("_" one unit of tone, a blank one unit of silence).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace varnolt {

struct MorseRow {
  std::string key;
  std::string pattern;
};

struct MorseTable {
  static constexpr int kCapacity = 50;       // slots 1-50: at most 49 rows and the end row
  std::array<MorseRow, kCapacity + 1> rows;  // rows[1..rowCount], then the end row
  int rowCount = 0;

  const MorseRow& row(int number) const { return rows[static_cast<std::size_t>(number)]; }
};

// The table as built into the program: pairs of key and pattern.
extern const std::string_view kMorseTableText;

// Fills the table from a table text; reading stops at the first key that is
// not one character long (the end row), which is stored but not counted.
// A text with more rows than fit before the end row's slot is cut there.
MorseTable readMorseTable(std::string_view tableText = kMorseTableText);

// The built-in table, read from kMorseTableText on first use and kept for the
// rest of the process.
const MorseTable& builtInMorseTable();

// The pattern for a one-character key, or nullptr when no row holds it.
const std::string* findPattern(const MorseTable& table, std::string_view key);

}  // namespace varnolt
