/*
 * Parses a CSV list of beacons. The text is brought to UTF-8 first, then the header row is matched
 * against the known column names, and each later row is read through the places found into a
 * Beacon. A missing header row, frequency column or ident column fails the whole list with a
 * message, while a faulty row is only counted and reading goes on.
 */
#include "beacons/beacon_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "beacons/csv_records.h"
#include "beacons/list_encoding.h"
#include "beacons/value_bounds.h"

namespace varnolt {
namespace {

constexpr std::size_t kColumnKinds = static_cast<std::size_t>(BeaconColumn::kPower) + 1;
using ColumnPlaces = std::array<std::optional<std::size_t>, kColumnKinds>;

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 letters pass
// through intact.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Names are tried in the table's order and the first match is kept: if a header has two names of
// one column, the one earlier in the table wins, wherever it stands in the row. Of two equal names
// the leftmost wins.
ColumnPlaces placesOf(const std::vector<std::string>& header) {
  ColumnPlaces places;
  for (const BeaconColumnName& name : kBeaconColumnNames) {
    std::optional<std::size_t>& place = places[static_cast<std::size_t>(name.column)];
    for (std::size_t i = 0; i < header.size() && !place; ++i)
      if (sameName(header[i], name.name)) place = i;
  }
  return places;
}

// "the frequency column (KHz, Freq or Frequency)"
std::string columnDescription(BeaconColumn column, std::string_view what) {
  std::vector<std::string_view> names;
  for (const BeaconColumnName& name : kBeaconColumnNames)
    if (name.column == column) names.push_back(name.name);
  std::string text = "no " + std::string(what) + " column (";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text + ")";
}

// A number as lists write it, with a decimal point or a decimal comma.
std::optional<double> numberOf(std::string_view text) {
  std::string copy(text);
  // Only the first comma is replaced, and only where there is no point: "1020,5" reads as 1020.5
  // and "1,234" as 1.234, while "1,234.5" keeps its comma and is refused below.
  if (copy.find('.') == std::string::npos)
    if (const std::size_t comma = copy.find(','); comma != std::string::npos) copy[comma] = '.';
  double value = 0;
  const char* end = copy.data() + copy.size();
  const auto [stop, status] = std::from_chars(copy.data(), end, value);
  // The whole field must be the number, so "400 Hz" is refused. from_chars also accepts "inf" and
  // "nan", which isfinite() turns away.
  if (copy.empty() || status != std::errc() || stop != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

class RowReader {
 public:
  // Keeps references only, so the places and fields must outlive the reader.
  RowReader(const ColumnPlaces& places, const std::vector<std::string>& fields)
      : places_(places), fields_(fields) {}

  // A column the header lacks and a row too short to reach it both give empty text, which number()
  // turns into nullopt.
  std::string_view text(BeaconColumn column) const {
    const std::optional<std::size_t>& place = places_[static_cast<std::size_t>(column)];
    return place && *place < fields_.size() ? std::string_view(fields_[*place]) : "";
  }
  std::optional<double> number(BeaconColumn column) const { return numberOf(text(column)); }

 private:
  const ColumnPlaces& places_;
  const std::vector<std::string>& fields_;
};

enum class RowFault { kNone, kUnreadable, kOutOfBounds };

std::optional<Beacon> beaconOf(const RowReader& row, RowFault* fault) {
  const std::optional<double> khz = row.number(BeaconColumn::kKhz);
  // Should a list write a DAID, the ident is still found by its letters.
  const std::string_view ident = bareIdent(row.text(BeaconColumn::kIdent));
  *fault = RowFault::kUnreadable;
  // The fault is set ahead of each check, so a return leaves the right one behind. A frequency of
  // zero or less counts as unreadable, not as out of bounds.
  if (!khz || *khz <= 0 || ident.empty()) return std::nullopt;
  Beacon beacon;
  beacon.khz = *khz;
  // A sideband that is empty or not a number is left unset and doesn't cost the row; one that
  // reads but lies out of bounds does.
  beacon.lsbHz = row.number(BeaconColumn::kLsb);
  beacon.usbHz = row.number(BeaconColumn::kUsb);
  *fault = RowFault::kOutOfBounds;
  if (!isBeaconKhz(beacon.khz) || (beacon.lsbHz && !isSidebandHz(*beacon.lsbHz)) ||
      (beacon.usbHz && !isSidebandHz(*beacon.usbHz)))
    return std::nullopt;
  *fault = RowFault::kNone;
  beacon.ident.reserve(ident.size());
  for (char c : ident) beacon.ident += upper(c);
  beacon.cycleSeconds = row.number(BeaconColumn::kSeconds);
  beacon.itu = row.text(BeaconColumn::kItu);
  beacon.gsq = row.text(BeaconColumn::kGsq);
  beacon.location = row.text(BeaconColumn::kLocation);
  beacon.power = row.text(BeaconColumn::kPower);
  return beacon;
}

}  // namespace

// Strips every trailing "=", so "AB=" gives "AB" and "=" gives an empty ident. The result is a
// view into the caller's text.
std::string_view bareIdent(std::string_view ident) {
  while (ident.ends_with('=')) ident.remove_suffix(1);
  return ident;
}

std::optional<BeaconList> readBeaconList(std::string_view text, std::string* error) {
  // Not UTF-8: Windows-1252, as spreadsheets save it (without a byte-order
  // mark that would claim UTF-8 and turn into three letters).
  std::string decoded;
  if (!isUtf8(text)) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    decoded = utf8FromWindows1252(text);
    // `decoded` is declared outside this block because `text` views it from here to the end of the
    // function.
    text = decoded;
  }
  CsvRecords records(text);
  CsvRecord header;
  if (!records.next(header)) {
    *error = "no header row";
    return std::nullopt;
  }
  const ColumnPlaces places = placesOf(header.fields);
  const bool khz = places[static_cast<std::size_t>(BeaconColumn::kKhz)].has_value();
  const bool ident = places[static_cast<std::size_t>(BeaconColumn::kIdent)].has_value();
  if (!khz || !ident) {
    std::string missing;
    if (!khz) missing = columnDescription(BeaconColumn::kKhz, "frequency");
    if (!khz && !ident) missing += " and ";
    if (!ident) missing += columnDescription(BeaconColumn::kIdent, "ident");
    *error = missing + " in the header row";
    return std::nullopt;
  }
  BeaconList list;
  // One beacon a line at most: reserved once, not regrown through a long list.
  // Real rows are longer than 16 bytes; the bound keeps a file of blank lines
  // from reserving room for millions of beacons.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A text of 1600 bytes with 300 line ends reserves 100 places, not 300.
  list.beacons.reserve(std::min(lines, text.size() / 16));
  for (CsvRecord record; records.next(record);) {
    std::optional<Beacon> beacon;
    // Stays as it is for a malformed record, which beaconOf() never sees, so that row is counted
    // as skipped.
    RowFault fault = RowFault::kUnreadable;
    if (!record.malformed) beacon = beaconOf(RowReader(places, record.fields), &fault);
    if (beacon)
      list.beacons.push_back(std::move(*beacon));
    else if (fault == RowFault::kOutOfBounds)
      ++list.outOfBoundsRows;
    else
      ++list.skippedRows;
  }
  return list;
}

std::optional<BeaconList> readBeaconList(std::istream& in, std::string* error) {
  // Read whole before parsing, since both the encoding check and the line count need all of the
  // text.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    *error = "cannot be read";
    return std::nullopt;
  }
  return readBeaconList(text, error);
}

}  // namespace varnolt
