/*
 * Checks which beacons matchIdents picks and in what order, tuned and untuned, and how bareIdent
 * strips an ident. A small fixed list is matched and each result flattened to one string, so a
 * single comparison covers selection and both orderings.
 */
#include "beacons/matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

// The beacons are deliberately out of frequency order: DRE at 1600 comes before DRE at 440, so an
// unsorted result would show. Tuned to 440 with a tolerance of 1, 441 lies exactly on the limit
// and is kept, while 441.01 is not.
BeaconList sampleList() {
  BeaconList list;
  const auto add = [&](double khz, const char* ident, const char* location) {
    Beacon beacon;
    beacon.khz = khz;
    beacon.ident = ident;
    beacon.location = location;
    list.beacons.push_back(beacon);
  };
  add(1600, "DRE", "far away");
  add(440, "DRE", "Dresden");
  add(440.5, "SRT", "half a kHz up");
  add(441, "DRT", "at the edge");
  add(441.01, "SRE", "past the edge");
  add(300, "SRE", "elsewhere");
  add(439.7, "SRT", "nearer than the other SRT");
  return list;
}

// "IDENT@location,location;IDENT;..." for a short comparison.
std::string summary(const std::vector<IdentBeacons>& matches) {
  std::string text;
  for (const IdentBeacons& match : matches) {
    text += match.ident;
    for (std::size_t i = 0; i < match.beacons.size(); ++i)
      text += (i == 0 ? "@" : ",") + match.beacons[i]->location;
    // Closes an ident without beacons too, so "XYZ;" shows it was kept.
    text += ';';
  }
  return text;
}

TEST(Matching, OrdersByTheFrequencyTunedToOrKeepsTheGivenOrder) {
  const BeaconList list = sampleList();
  struct Case {
    std::vector<std::string> idents;
    std::optional<Tuning> tuning;
    const char* expected;
  };
  // In the third case SRE at 300 is 0.2 from the tuning and moves to the front; XYZ, ABC and DRE
  // have nothing in range and follow in their given order.
  const Case cases[] = {
      // The solver's idents end in "=" for a DAID; the list holds them bare.
      {{"DRE=", "DRT=", "SRE=", "SRT="},
       Tuning{440, 1},
       "DRE=@Dresden;SRT=@nearer than the other SRT,half a kHz up;DRT=@at the edge;SRE=;"},
      {{"DRE", "DRT", "SRE", "SRT"},
       Tuning{440, 1},
       "DRE@Dresden;SRT@nearer than the other SRT,half a kHz up;DRT@at the edge;SRE;"},
      {{"XYZ", "SRE", "ABC", "DRE"}, Tuning{300.2, 0.5}, "SRE@elsewhere;XYZ;ABC;DRE;"},
      {{"DRE", "XYZ", "SRE"},
       std::nullopt,
       "DRE@Dresden,far away;XYZ;SRE@elsewhere,past the edge;"},
      {{}, Tuning{440, 1}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(matchIdents(list, c.idents, c.tuning)), c.expected);
}

TEST(Matching, BareIdentDropsTheDaid) {
  EXPECT_EQ(bareIdent("DRE="), "DRE");
  EXPECT_EQ(bareIdent("DRE"), "DRE");
  EXPECT_EQ(bareIdent("="), "");
}

}  // namespace
}  // namespace varnolt
