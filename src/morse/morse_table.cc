/*
 * Parses a comma-separated text into numbered rows of key and pattern, and finds patterns by
 * searching those rows in order. The text is first flattened into one list of items, which are
 * then taken in pairs, so an item left out shifts every pair after it. Lookups return pointers
 * into the table passed in, which must outlive them.
 */
#include "morse/morse_table.h"

#include <vector>

namespace varnolt {

// clang-format off
const std::string_view kMorseTableText =
  R"( A,"_ ___",              B,"___ _ _ _",          C,"___ _ ___ _",        D,"___ _ _",
 E,"_",                  F,"_ _ ___ _",          G,"___ ___ _",          H,"_ _ _ _",
 I,"_ _",                J,"_ ___ ___ ___",      K,"___ _ ___",          L,"_ ___ _ _",
 M,"___ ___",            N,"___ _",              O,"___ ___ ___",        P,"_ ___ ___ _",
 Q,"___ ___ _ ___",      R,"_ ___ _",            S,"_ _ _",              T,"___",
 U,"_ _ ___",            V,"_ _ _ ___",          W,"_ ___ ___",          X,"___ _ _ ___",
 Y,"___ _ ___ ___",      Z,"___ ___ _ _",        1,"_ ___ ___ ___ ___",  2,"_ _ ___ ___ ___",
 3,"_ _ _ ___ ___",      4,"_ _ _ _ ___",        5,"_ _ _ _ _",          6,"___ _ _ _ _",
 7,"___ ___ _ _ _",      8,"___ ___ ___ _ _",    9,"___ ___ ___ ___ _",  0,"___ ___ ___ ___ ___",
 " ","",                 =,"",                   +,_,                    END,""
)";
// clang-format on

namespace {

// Splits a table text into items: commas and line ends separate them; a
// quoted item is the text between the quotes, an unquoted one is trimmed.
std::vector<std::string> tableItems(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    // Skipped without storing an item, so a comma at the end of a line adds no empty one; two
    // commas in a row do.
    if (i < text.size() && text[i] == '\n') {
      ++i;
      continue;
    }
    if (i >= text.size()) break;
    std::string item;
    if (text[i] == '"') {
      // Commas, blanks and line ends inside quotes belong to the item. Without a closing quote it
      // takes the rest of the text.
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      item = text.substr(i + 1, end - i - 1);
      // Whatever follows the closing quote, up to the next comma or line end, is dropped.
      i = end + 1;
      while (i < text.size() && text[i] != ',' && text[i] != '\n') ++i;
    } else {
      std::size_t end = i;
      while (end < text.size() && text[end] != ',' && text[end] != '\n') ++end;
      item = text.substr(i, end - i);
      // For an empty item the search gives npos, and npos + 1 wraps to 0, which erases nothing.
      item.erase(item.find_last_not_of(" \t") + 1);
      i = end;
    }
    if (i < text.size() && text[i] == ',') ++i;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

MorseTable readMorseTable(std::string_view tableText) {
  MorseTable table;
  const std::vector<std::string> items = tableItems(tableText);
  std::size_t next = 0;
  const auto nextItem = [&]() -> std::string {
    // Past the last item this gives an empty key, which ends the table just as "END" does.
    return next < items.size() ? items[next++] : std::string();
  };
  table.rowCount = 0;
  for (;;) {
    // Counted before the key is checked and taken back for the end row: with 39 rows, "END" lies
    // in slot 40.
    ++table.rowCount;
    MorseRow& row = table.rows[static_cast<std::size_t>(table.rowCount)];
    row.key = nextItem();
    row.pattern = nextItem();
    // The last slot is kept for the end row: a text with more rows ends there.
    if (row.key.size() != 1 || table.rowCount == MorseTable::kCapacity) {
      --table.rowCount;
      break;
    }
  }
  return table;
}

const MorseTable& builtInMorseTable() {
  static const MorseTable table = readMorseTable();
  return table;
}

// Keys must match exactly, and the first of duplicate rows wins. A blank or "=" gives a pointer to
// an empty pattern, which callers must tell apart from nullptr.
const std::string* findPattern(const MorseTable& table, std::string_view key) {
  for (int i = 1; i <= table.rowCount; ++i)
    if (table.row(i).key == key) return &table.row(i).pattern;
  return nullptr;
}

}  // namespace varnolt
