/*
 * Checks readChannel() against a table of what a listener might hear around a carrier at 1500 Hz.
 * Each case gives the heard signals and the neighbours' carrier pitches, and the one test compares
 * the readings kept, in order, with those expected. The cases cover keyed carriers, tones on
 * either side, neighbours' signals and the choice between readings that overlap in time.
 */
#include "band/channel_reading.h"

#include <gtest/gtest.h>

namespace varnolt::band {
namespace {

// The default times make two signals overlap completely, so they compete unless a case sets them
// apart, as 0 to 30 s and 40 to 60 s do.
listen::HeardSignal heard(double pitchHz, const char* ident, double confidence = 0.9,
                          double first = 0, double last = 60) {
  listen::HeardSignal signal;
  signal.pitchHz = pitchHz;
  signal.idents = {ident};
  signal.confidence = confidence;
  signal.firstSeconds = first;
  signal.lastSeconds = last;
  return signal;
}

struct ReadingCase {
  const char* name;
  std::vector<listen::HeardSignal> heard;
  std::vector<double> others;
  // What is kept: ident, emission, LSB and USB offsets (0: none).
  struct Kept {
    const char* ident;
    Emission emission;
    double lsb, usb;
  };
  std::vector<Kept> kept;
};

TEST(ReadChannel, NamesWhatBelongsToTheCarrierOnly) {
  const double carrier = 1500;
  // Offsets are the pitch less 1500: 480 Hz is a tone 1020 Hz below, 2521 Hz one 1021 Hz above. In
  // the notch case 1043 Hz is 457 Hz below, no usual offset, and 43 Hz from the neighbour at 1000
  // Hz, within kOtherCarrierHz, so it is dropped.
  const ReadingCase cases[] = {
      {"keyed carrier", {heard(1503, "SRT")}, {}, {{"SRT", Emission::kA1A, 0, 0}}},
      {"both sidebands are one beacon",
       {heard(480, "KRT", 0.7), heard(2521, "KRT", 0.9)},
       {},
       {{"KRT", Emission::kA2A, 1020, 1021}}},
      {"a neighbour's keyed carrier is its own", {heard(2000, "FA")}, {2000}, {}},
      {"a neighbour's sideband is not ours", {heard(1000, "DRE")}, {2020}, {}},
      {"our 400 Hz sideband beside a neighbour's tone offset is ours",
       {heard(1100, "DRE")},
       {2120},
       {{"DRE", Emission::kA2A, 400, 0}}},
      {"what a notch leaves of a neighbour's keyed carrier is its own",
       {heard(1043, "SRT")},
       {1000},
       {}},
      {"our 1020 Hz tone beside a neighbour 1000 Hz off is ours",
       {heard(2520, "KRT")},
       {2500},
       {{"KRT", Emission::kA2A, 0, 1020}}},
      {"even when its pitch leans to the neighbour's carrier",
       {heard(490, "ATU")},
       {498},
       {{"ATU", Emission::kA2A, 1010, 0}}},
      {"of two sidebands reading two idents the more confident is kept",
       {heard(1100, "AB", 0.6), heard(2520, "CD", 0.9)},
       {},
       {{"CD", Emission::kA2A, 0, 1020}}},
      {"a reading heard alike on both sides outweighs a surer one on one side",
       {heard(1900, "S", 0.95), heard(481, "GK", 0.5), heard(2519, "GK", 0.4)},
       {},
       {{"GK", Emission::kA2A, 1019, 1019}}},
      {"one ident keyed otherwise later is a second reading",
       {heard(480, "AB", 0.9, 0, 30), heard(2520, "CD", 0.9, 40, 60)},
       {},
       {{"AB", Emission::kA2A, 1020, 0}, {"CD", Emission::kA2A, 0, 1020}}},
      {"too near the carrier to be a tone", {heard(1600, "XX")}, {}, {}},
      {"a sideband beside a keyed carrier is its keying",
       {heard(1500, "AB", 0.9), heard(1900, "AB", 0.8)},
       {},
       {{"AB", Emission::kA1A, 0, 0}}},
      {"a keyed carrier less sure than the tone beside it is a neighbour's keying",
       {heard(1500, "EEE", 0.3), heard(450, "FCB", 0.9)},
       {},
       {{"FCB", Emission::kA2A, 1050, 0}}},
  };
  for (const ReadingCase& c : cases) {
    const std::vector<ChannelReading> readings = readChannel(c.heard, carrier, c.others);
    // Ends the test on a wrong count, as the loop below indexes c.kept by the readings' positions.
    ASSERT_EQ(readings.size(), c.kept.size()) << c.name;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      EXPECT_EQ(readings[i].heard.idents.front(), c.kept[i].ident) << c.name;
      EXPECT_EQ(readings[i].emission, c.kept[i].emission) << c.name;
      // An absent side reads as 0, which can't be mistaken for a heard one: tones nearer than
      // kLowestToneOffsetHz (250 Hz) are not kept.
      EXPECT_NEAR(readings[i].lsbHz.value_or(0), c.kept[i].lsb, 0.5) << c.name;
      EXPECT_NEAR(readings[i].usbHz.value_or(0), c.kept[i].usb, 0.5) << c.name;
    }
  }
}

}  // namespace
}  // namespace varnolt::band
