// A beacon list as the public NDB databases export it: one beacon a row, the
// columns found by their names in a header row.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnolt {

struct Beacon {
  double khz = 0;
  std::string ident;                   // as the list writes it, in upper case: bare, never with "="
  std::optional<double> cycleSeconds;  // Sec: one whole transmission cycle
  std::optional<double> lsbHz;         // offset of the lower tone sideband
  std::optional<double> usbHz;         // offset of the upper tone sideband
  std::string itu;                     // country
  std::string gsq;                     // grid square
  std::string location;
  std::string power;  // free text: lists write "25", "1k", "~50"
};

struct BeaconList {
  std::vector<Beacon> beacons;
  std::size_t skippedRows = 0;  // rows without a readable frequency and ident
  // Rows skipped for a frequency or sideband offset beyond value_bounds.h.
  std::size_t outOfBoundsRows = 0;
};

// The header names each kind of column goes by, case-insensitive; where a
// header holds several names of one kind, the one earliest here is used.
enum class BeaconColumn { kKhz, kIdent, kSeconds, kLsb, kUsb, kItu, kGsq, kLocation, kPower };
struct BeaconColumnName {
  std::string_view name;
  BeaconColumn column;
};
// clang-format off
constexpr BeaconColumnName kBeaconColumnNames[] = {
  {"KHz", BeaconColumn::kKhz}, {"Freq", BeaconColumn::kKhz}, {"Frequency", BeaconColumn::kKhz},
  {"ID", BeaconColumn::kIdent}, {"Ident", BeaconColumn::kIdent}, {"Call", BeaconColumn::kIdent},
  {"Sec", BeaconColumn::kSeconds},
  {"LSB", BeaconColumn::kLsb},
  {"USB", BeaconColumn::kUsb},
  {"ITU", BeaconColumn::kItu},
  {"GSQ", BeaconColumn::kGsq},
  {"Location", BeaconColumn::kLocation}, {"QTH", BeaconColumn::kLocation},
  {"Name", BeaconColumn::kLocation},
  {"PWR", BeaconColumn::kPower},
};
// clang-format on

// The ident a list writes for one a listener or the solver writes: without
// the "=" of a DAID.
std::string_view bareIdent(std::string_view ident);

// Reads a list from delimited text (comma, semicolon or tab, see
// csv_records.h) in UTF-8, or in Windows-1252 when it is not UTF-8; the names
// kept are UTF-8. Numbers may use a decimal comma. Nothing, with a one-line
// reason in `error`, when the header lacks the frequency or the ident column.
std::optional<BeaconList> readBeaconList(std::string_view text, std::string* error);
std::optional<BeaconList> readBeaconList(std::istream& in, std::string* error);

}  // namespace varnolt
