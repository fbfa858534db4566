// Splitting delimited text into records of fields, as spreadsheets and the
// public beacon databases write it: comma, semicolon or tab between fields,
// fields in double quotes where they hold a separator, a quote (doubled) or a
// line break. Blank lines and lines starting with '#' are no records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnolt {

struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;    // where the record starts, counted from 1
  bool malformed = false;  // a quote left open, or text after a closing quote
};

// The separator a header line uses: whichever of ',', ';' and '\t' it holds
// most often outside quotes; ',' when it holds none.
char detectSeparator(std::string_view headerLine);

// Reads records one after another from `text`, which must outlive it. A
// leading UTF-8 byte-order mark is dropped; lines may end in LF or CRLF.
class CsvRecords {
 public:
  explicit CsvRecords(std::string_view text);

  // The separator found on the first record's line.
  char separator() const { return separator_; }

  // The next record into `record` (its field strings reused); false at the
  // end of the text. After a malformed record, reading goes on at the line
  // after the one it started on.
  bool next(CsvRecord& record);

 private:
  bool skipNonRecordLines();
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  char separator_ = ',';
};

}  // namespace varnolt
