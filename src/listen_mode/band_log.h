// The CSV log of beacons heard, in the columns beacon logs use (and beacon
// lists read: KHz, ID, LSB, USB, Sec, Location): one row per appearance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnolt {

struct LogRow {
  std::optional<std::int64_t> firstUtc, lastUtc;  // nothing: the start is not known
  double firstSeconds = 0, lastSeconds = 0;       // from the recording's start
  double khz = 0;
  std::string ident;
  bool negative = false;
  std::optional<double> lsbHz, usbHz;
  double cycleSeconds = 0;  // 0: not measured
  double snrDb = 0;
  std::string location;
};

std::string logHeader();  // with its line end
std::string logLine(const LogRow& row);

}  // namespace varnolt
