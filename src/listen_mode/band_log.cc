/*
 * Formats beacons heard as comma-separated text, one line each, in the same twelve columns and
 * order as the header. Missing dates, offsets and cycles become empty fields rather than zeros,
 * and free text is quoted where it could break the row.
 */
#include "listen_mode/band_log.h"

#include <cmath>
#include <cstdio>

#include "driver/utc_time.h"

namespace varnolt {
namespace {

std::string printedNumber(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A field quoted when it holds a delimiter, a quote or a line end.
std::string field(const std::string& text) {
  // A semicolon or tab is enough for quoting too, although the log itself separates with commas. A
  // quote inside the text is doubled.
  if (text.find_first_of(",\"\r\n;\t") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// UTC when the start is known, otherwise the time into the recording ("+1:02:03").
std::string when(const std::optional<std::int64_t>& utc, double seconds) {
  if (utc) return utcClock(*utc);
  // Rounded before it is split, so that 59.6 s gives +0:01:00 and not a seconds part of 60; a
  // negative time counts as 0.
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  std::snprintf(text, sizeof text, "+%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

std::string logHeader() {
  return "Date,Time,KHz,ID,Polarity,LSB,USB,Sec,SNR,First,Last,Location\n";
}

std::string logLine(const LogRow& row) {
  const auto offset = [](const std::optional<double>& hz) {
    return hz ? printedNumber("%.0f", *hz) : std::string();
  };
  std::string line;
  line += (row.firstUtc ? utcDate(*row.firstUtc) : "") + ",";
  // Hours and minutes only, 22:15 for 22:15:00; the First column keeps the seconds.
  line += (row.firstUtc ? utcClock(*row.firstUtc).substr(0, 5) : "") + ",";
  line += printedNumber("%.2f", row.khz) + ",";
  line += field(row.ident) + ",";
  line += std::string(row.negative ? "negative" : "positive") + ",";
  line += offset(row.lsbHz) + "," + offset(row.usbHz) + ",";
  line += (row.cycleSeconds > 0 ? printedNumber("%.1f", row.cycleSeconds) : "") + ",";
  line += printedNumber("%.1f", row.snrDb) + ",";
  line += when(row.firstUtc, row.firstSeconds) + "," + when(row.lastUtc, row.lastSeconds) + ",";
  line += field(row.location);
  return line + "\n";
}

}  // namespace varnolt
