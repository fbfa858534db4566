/*
 * Checks separator detection, quoting, skipped lines and recovery after malformed records,
 * including the line number reported for each record. Most cases go through expectRows, which
 * reads the text to its end and compares the rows found with those expected.
 */
#include "beacons/csv_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

struct Row {
  std::vector<std::string> fields;
  std::size_t line;
  bool malformed = false;
};

std::vector<Row> recordsOf(std::string_view text) {
  CsvRecords records(text);
  std::vector<Row> rows;
  for (CsvRecord record; records.next(record);)
    rows.push_back({record.fields, record.line, record.malformed});
  return rows;
}

void expectRows(std::string_view text, const std::vector<Row>& expected) {
  const std::vector<Row> rows = recordsOf(text);
  ASSERT_EQ(rows.size(), expected.size()) << text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The fields of a malformed record are whatever was read before it broke off, so only its line
    // and its flag are compared.
    if (!expected[i].malformed) {
      EXPECT_EQ(rows[i].fields, expected[i].fields) << text << " #" << i;
    }
    EXPECT_EQ(rows[i].line, expected[i].line) << text << " #" << i;
    EXPECT_EQ(rows[i].malformed, expected[i].malformed) << text << " #" << i;
  }
}

TEST(CsvRecords, SeparatorIsTheHeadersMostFrequentOutsideQuotes) {
  struct Case {
    const char* header;
    char separator;
  };
  // In the second header the two commas are quoted; if counted, they would tie with the two
  // semicolons, and the comma would win.
  const Case cases[] = {
      {"KHz,ID,Sec", ','}, {"KHz;ID;\"a,b,c\"", ';'}, {"KHz\tID\tName, town", '\t'}, {"KHz", ','},
      {"", ','},           {"a;b,c;d", ';'},
  };
  for (const Case& c : cases) EXPECT_EQ(detectSeparator(c.header), c.separator) << c.header;
  EXPECT_EQ(CsvRecords("# a, b, c\n\nKHz;ID\n").separator(), ';');
  EXPECT_EQ(CsvRecords("\xEF\xBB\xBFKHz\tID\n").separator(), '\t');
}

TEST(CsvRecords, QuotedFieldsHoldSeparatorsQuotesAndLineBreaks) {
  expectRows(
      "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x\nlast, padded ,\"\"",
      {{{"a", "b,c", "say \"hi\""}, 1}, {{"two\nlines", "x"}, 2}, {{"last", "padded", ""}, 4}});
  expectRows("a;b\n1; \"q;q\" ;3\n", {{{"a", "b"}, 1}, {{"1", "q;q", "3"}, 2}});
  // With tabs between fields a blank is part of no field, a tab never trimmed away.
  expectRows("a\tb\n\t x \t\n", {{{"a", "b"}, 1}, {{"", "x", ""}, 2}});
}

TEST(CsvRecords, SkipsBlankAndCommentLinesAndTheByteOrderMark) {
  expectRows("\xEF\xBB\xBF# list of 2026\r\n\r\nKHz,ID\r\n   \r\n  # note\r\n440,DRE\r\n",
             {{{"KHz", "ID"}, 3}, {{"440", "DRE"}, 6}});
  expectRows("", {});
  expectRows("\n\n# only a comment", {});
}

TEST(CsvRecords, AMalformedRecordEndsAtItsLineAndReadingGoesOn) {
  expectRows(
      "KHz,ID\n440,\"DRE\n441,XY\n\"open\"x,1\n442,OK",
      {{{"KHz", "ID"}, 1}, {{}, 2, true}, {{"441", "XY"}, 3}, {{}, 4, true}, {{"442", "OK"}, 5}});
}

}  // namespace
}  // namespace varnolt
