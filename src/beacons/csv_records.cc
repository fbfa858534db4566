/*
 * Splits text into records in a single forward pass, going back only after a malformed record. The
 * constructor drops the byte-order mark, moves to the first record and takes the separator from
 * its line; next() then reads one record per call from at_. Both rely on skipNonRecordLines to
 * pass blank and comment lines, and line_ is kept in step with at_ so that records can report
 * where they start.
 */
#include "beacons/csv_records.h"

#include <array>

namespace varnolt {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

// With tabs as separators a tab must not count as padding, or empty fields would vanish.
bool isBlank(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

std::string_view lineAt(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

}  // namespace

// A doubled quote flips the state twice and so leaves it unchanged. On a tie the earlier entry of
// kSeparators wins: "a,b;c" gives a comma.
char detectSeparator(std::string_view headerLine) {
  std::array<int, kSeparators.size()> counts{};
  bool quoted = false;
  for (char c : headerLine) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kSeparators.size(); ++i)
      if (c == kSeparators[i]) ++counts[i];
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kSeparators.size(); ++i)
    if (counts[i] > counts[best]) best = i;
  return kSeparators[best];
}

CsvRecords::CsvRecords(std::string_view text) : text_(text) {
  if (text_.starts_with(kByteOrderMark)) text_.remove_prefix(kByteOrderMark.size());
  if (skipNonRecordLines()) separator_ = detectSeparator(lineAt(text_, at_));
}

// Leaves at_ at the start of the next record's line, leading blanks included, and returns false at
// the end of the text. Calling it again there changes nothing, so next() can repeat the
// constructor's call.
bool CsvRecords::skipNonRecordLines() {
  while (at_ < text_.size()) {
    // Only as far as the first character that is no blank: a record's line
    // is not scanned to its end twice.
    std::size_t first = at_;
    while (first < text_.size() &&
           (text_[first] == ' ' || text_[first] == '\t' || text_[first] == '\r'))
      ++first;
    if (first < text_.size() && text_[first] != '\n' && text_[first] != '#') return true;
    const std::size_t newline = text_.find('\n', first);
    at_ = newline == std::string_view::npos ? text_.size() : newline + 1;
    ++line_;
  }
  return false;
}

bool CsvRecords::next(CsvRecord& record) {
  if (!skipNonRecordLines()) return false;
  const std::size_t start = at_;
  // Taken before any field is read, because line breaks inside quotes move line_ on.
  record.line = line_;
  record.malformed = false;
  std::size_t count = 0;
  std::size_t at = at_;
  const std::size_t size = text_.size();
  // A CR ends a record only before LF or at the end of the text.
  const auto atEndOfRecord = [&](std::size_t i) {
    return i >= size || text_[i] == '\n' ||
           (text_[i] == '\r' && (i + 1 >= size || text_[i + 1] == '\n'));
  };
  // One field per turn. After a separator the loop runs again even at the end of the line, so
  // "a,b," gives three fields, the last one empty.
  for (;;) {
    if (count == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[count++];
    field.clear();
    while (at < size && isBlank(text_[at], separator_)) ++at;
    if (at < size && text_[at] == '"') {
      ++at;
      for (;;) {
        const std::size_t quote = text_.find('"', at);
        if (quote == std::string_view::npos) {
          record.malformed = true;
          break;
        }
        const std::string_view part = text_.substr(at, quote - at);
        for (char c : part) line_ += c == '\n';
        field += part;
        at = quote + 1;
        if (at < size && text_[at] == '"') {
          field += '"';
          ++at;
        } else {
          break;
        }
      }
      while (!record.malformed && at < size && isBlank(text_[at], separator_)) ++at;
      if (!record.malformed && at < size && text_[at] != separator_ && !atEndOfRecord(at))
        record.malformed = true;
    } else {
      // The scan does not stop at a CR, so the CR of a CRLF is trimmed from the end together with
      // the blanks. A quote inside an unquoted field is ordinary text.
      const std::size_t begin = at;
      while (at < size && text_[at] != separator_ && text_[at] != '\n') ++at;
      std::size_t end = at;
      while (end > begin && (text_[end - 1] == '\r' || isBlank(text_[end - 1], separator_))) --end;
      field.assign(text_.substr(begin, end - begin));
    }
    if (record.malformed) {
      // Start again on the line after the record's first one.
      const std::size_t newline = text_.find('\n', start);
      // An open quote may have run over many lines, so both the position and the line number are
      // reset from the record's start. This costs one line instead of the rest of the text.
      at_ = newline == std::string_view::npos ? size : newline + 1;
      line_ = record.line + 1;
      record.fields.resize(count);
      return true;
    }
    if (at < size && text_[at] == separator_) {
      ++at;
      continue;
    }
    // The end of the record: CR, LF or the end of the text.
    if (at < size && text_[at] == '\r') ++at;
    if (at < size && text_[at] == '\n') ++at;
    break;
  }
  at_ = at;
  ++line_;
  record.fields.resize(count);
  return true;
}

}  // namespace varnolt
