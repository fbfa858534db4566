/*
 * Sets a measured cycle and pitch beside a fixture row, as a sentence, as JSON and as indented
 * text, so the same figures can be followed through the three forms.
 */
#include "driver/beacon_marks.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

// The sidebands lie 15 Hz apart, so a pitch shows which one was picked: 1033.4 is 1.6 Hz from the
// USB and 13.4 Hz from the LSB.
Beacon dresden() {
  Beacon beacon;
  beacon.khz = 440;
  beacon.ident = "DRE";
  beacon.cycleSeconds = 8.0;
  beacon.lsbHz = 1020;
  beacon.usbHz = 1035;
  beacon.location = "Dresden";
  return beacon;
}

TEST(BeaconMarks, MeasurementsBesideTheListsRow) {
  struct Case {
    MeasuredSignal measured;
    const char* text;
  };
  const Case cases[] = {
      {{8.14, 1033.4},
       "cycle 8.1 s agrees with the list's 8 s; pitch 1033 Hz agrees with the list's USB 1035 Hz"},
      {{11.0, 1018},
       "cycle 11 s is not the list's 8 s; pitch 1018 Hz agrees with the list's LSB "
       "1020 Hz"},
      {{0, 700}, "pitch 700 Hz is not the list's LSB 1020 Hz"},  // no cycle measured
  };
  for (const Case& c : cases) EXPECT_EQ(comparisonText(dresden(), c.measured), c.text);
  Beacon bare;
  bare.khz = 440;
  EXPECT_EQ(comparisonText(bare, {8.0, 1020}), "");

  // The ident holds the row's address, so `beacon` must outlive it.
  const Beacon beacon = dresden();
  const IdentBeacons ident{"DRE", {&beacon}};
  const nlohmann::ordered_json marked = markedIdentJson(ident, MeasuredSignal{11.0, 1018});
  EXPECT_EQ(marked["ident"], "DRE");
  EXPECT_EQ(marked["beacons"][0]["cycle_agrees"], false);
  EXPECT_EQ(marked["beacons"][0]["pitch_agrees"], true);
  EXPECT_EQ(marked["beacons"][0]["pitch_sideband"], "lsb");
  EXPECT_FALSE(markedIdentJson(ident)["beacons"][0].contains("cycle_agrees"));

  // In text, each beacon's comparison beneath its mark.
  Beacon other = beacon;
  other.khz = 1234;
  // With no cycle in the row, the measured 8 s is left out of its text.
  other.cycleSeconds.reset();
  other.location = "";
  // The lines beneath are indented by 13 blanks: 8 for the lead, 3 for the ident and 2 for the
  // gap.
  EXPECT_EQ(markedIdentLines({"DRE", {&beacon, &other}}, "  ident ", MeasuredSignal{8.0, 1020}),
            "  ident DRE  440 kHz  Dresden\n"
            "             cycle 8 s agrees with the list's 8 s; pitch 1020 Hz agrees with the "
            "list's LSB 1020 Hz\n"
            "             1234 kHz\n"
            "             pitch 1020 Hz agrees with the list's LSB 1020 Hz\n");
}

}  // namespace
}  // namespace varnolt
