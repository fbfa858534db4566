/*
 * Checks the log's exact text for a row with a known start, a row with only times into the
 * recording, and the header.
 */
#include "listen_mode/band_log.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(BandLog, WritesARowInTheLogsColumns) {
  LogRow known;
  known.firstUtc = 1798755300;  // 2026-12-31 22:15:00 UTC
  // 125 s is 2 min 5 s, so Last reads 22:17:05.
  known.lastUtc = 1798755300 + 125;
  known.khz = 349.5049;
  known.ident = "KRT";
  known.lsbHz = 1019.6;
  known.usbHz = 1021;
  known.cycleSeconds = 8.04;
  known.snrDb = 12.34;
  known.location = "Saint-Rémy, Provence";
  LogRow unknown;
  unknown.firstSeconds = 65;
  // Without UTC, Date and Time stay empty; 3725 s is 3600 + 2 x 60 + 5, hence +1:02:05.
  unknown.lastSeconds = 3725;
  unknown.khz = 412;
  unknown.ident = "XY";
  unknown.negative = true;
  const struct {
    LogRow row;
    const char* line;
  } cases[] = {
      {known,
       "2026-12-31,22:15,349.50,KRT,positive,1020,1021,8.0,12.3,22:15:00,22:17:05,"
       "\"Saint-Rémy, Provence\"\n"},
      {unknown, ",,412.00,XY,negative,,,,0.0,+0:01:05,+1:02:05,\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logLine(c.row), c.line);
  EXPECT_EQ(logHeader(), "Date,Time,KHz,ID,Polarity,LSB,USB,Sec,SNR,First,Last,Location\n");
}

}  // namespace
}  // namespace varnolt
