/*
 * Checks bandTrustOf against a table of readings, one row for each way a reading is kept, marked
 * or dropped, with several rows sitting on or just beside a limit.
 */
#include "listen_mode/band_trust.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

// Sets just the four fields that bandTrustOf looks at; the ident and the listing are passed to it
// separately.
listen::HeardSignal reading(double confidence, double firstSeconds, double lastSeconds,
                            double cycleSeconds) {
  listen::HeardSignal heard;
  heard.confidence = confidence;
  heard.firstSeconds = firstSeconds;
  heard.lastSeconds = lastSeconds;
  heard.cycleSeconds = cycleSeconds;
  return heard;
}

TEST(BandTrust, LogsClaimsShowsGuessesAndDropsNoise) {
  // The order of the rules shows in the rows: "EEEE" with confidence 0.1, heard for 1 s, still
  // counts as heard because it is listed. For a guess, 10 to 18 s with a cycle of 8 s is just long
  // enough, while 21 to 24.9 s is 3.9 s, longer than its 2.8 s cycle but under the 5 s floor.
  const struct {
    const char* name;
    const char* ident;
    double confidence;
    bool listed;
    double first, last, cycle;
    BandTrust trust;
  } cases[] = {
      {"confident, not listed", "WY", 0.85, false, 0, 117, 7.1, BandTrust::kHeard},
      {"confident and brief", "KRT", 0.7, false, 20, 23, 8, BandTrust::kHeard},
      {"confidence at the line", "KRT", 0.5, false, 20, 23, 8, BandTrust::kHeard},
      {"unsure but listed", "VXJ", 0.43, true, 0, 120, 7.3, BandTrust::kHeard},
      {"unsure, listed, odd", "EEEE", 0.1, true, 3, 4, 0, BandTrust::kHeard},
      {"unsure, two minutes", "YY", 0.34, false, 0, 120, 7.0, BandTrust::kUnsure},
      {"unsure with a DAID", "KRT=", 0.3, false, 0, 60, 8, BandTrust::kUnsure},
      {"unsure, no cycle measured", "XT", 0.3, false, 10, 25, 0, BandTrust::kUnsure},
      {"unsure, a cycle exactly", "XT", 0.3, false, 10, 18, 8, BandTrust::kUnsure},
      {"unsure, shorter than its cycle", "EI", 0.27, false, 21, 27.9, 8, BandTrust::kJunk},
      {"unsure, a few seconds", "EI", 0.27, false, 21, 24.9, 2.8, BandTrust::kJunk},
      {"unsure, no cycle, brief", "E", 0.09, false, 1.3, 3.0, 0, BandTrust::kJunk},
      {"unsure, four letters", "EEEE", 0.2, false, 0, 60, 7, BandTrust::kJunk},
      {"unsure, keyed like noise", "EEEE5EEE", 0.1, false, 3, 58, 5.7, BandTrust::kJunk},
      {"unsure with a prosign", "H+6", 0.34, false, 0, 120, 7.0, BandTrust::kJunk},
      {"unsure, nothing but a DAID", "=", 0.3, false, 0, 60, 8, BandTrust::kJunk},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bandTrustOf(reading(c.confidence, c.first, c.last, c.cycle), c.ident, c.listed),
              c.trust)
        << c.name;
}

}  // namespace
}  // namespace varnolt
