// One folded cycle read every way: where a long mark after the ident is a
// DAID, in each of its forms, and where the same runs read both ways.
#include "listen/interpretation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt::listen {
namespace {

constexpr double kUnitFrames = 20;

// A cycle from "T3 s1 ..." (tone or silence, in units), clean and exact.
std::vector<Run> cycleOf(const std::string& text) {
  std::vector<Run> runs;
  double start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool tone = text[i] == 'T';
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const double length = std::stod(text.substr(i + 1, end - i - 1)) * kUnitFrames;
    runs.push_back({tone, start, length, 1, tone ? 1.0f : 0.0f});
    start += length;
    i = end + 1;
  }
  return runs;
}

Unit unit() {
  Unit u;
  u.frames = u.dotFrames = kUnitFrames;
  u.toneSplit = u.spaceSplit = 2 * kUnitFrames;
  u.longFrames = 4.5 * kUnitFrames;
  return u;
}

struct CycleCase {
  const char* name;
  const char* runs;
  Polarity polarity;
  const char* ident;  // nothing where either reading will do
  // The same runs read the other polarity's way come near: less sure of it.
  bool mirrored;
  int copies = 1;  // repetitions of the ident the cycle holds
};

class ReadsTheCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(ReadsTheCycle, AsItsIdentAndPolarity) {
  const CycleCase& c = GetParam();
  const std::optional<Interpretation> i =
      interpretCycle(cycleOf(c.runs), unit(), builtInMorseTable(), SilenceCarrier::kNone);
  ASSERT_TRUE(i.has_value());
  if (c.ident != nullptr) {
    EXPECT_EQ(i->ident, c.ident);
    EXPECT_EQ(i->reading.polarity, c.polarity);
  }
  if (c.mirrored)
    EXPECT_LT(i->polaritySureness, 1);
  else
    EXPECT_EQ(i->polaritySureness, 1);
  EXPECT_EQ(i->copies, c.copies);
}

INSTANTIATE_TEST_SUITE_P(
    Daid, ReadsTheCycle,
    testing::Values(
        // The dash fills the gap, a letter space either side; read as a
        // negative the same runs spell NEET, an unlikely ident. Its letter
        // spaces, as long as the cut, are no more repetitions.
        CycleCase{"FillingDash", "T33 s3 T1 s1 T3 s1 T3 s1 T3 s3", Polarity::kPositive, "J=", true},
        // The negative's: its long silence fills the gap between carriers
        // (read positive, TEET).
        CycleCase{"NegativeFillingDash", "s17 T3 s3 T1 s3 T1 s3 T3", Polarity::kNegative,
                  "O=", true},
        // Nine units after a letter space, then the silent gap.
        CycleCase{"NineUnits", "s30 T3 s1 T1 s1 T3 s3 T1 s1 T3 s1 T1 s3 T3 s3 T9",
                  Polarity::kPositive, "KRT=", false},
        // Seconds of dash after the ident, then a pause: the dash is no
        // negative's carrier before a DAID that fills the gap.
        CycleCase{"Seconds", "s30 T3 s1 T1 s1 T3 s5 T20", Polarity::kPositive, "K=", false},
        // A negative's gap tone flanked by two dashes is no filling DAID of
        // the one dot between them: M, not E=, though both read.
        CycleCase{"NegativeGapAfterDashes", "T20 s3 T1 s3", Polarity::kNegative, "M", true},
        // A positive whose gap the negative could take for its DAID.
        CycleCase{"PositiveEndingInDashes", "s20 T3 s3 T1 s1 T3 s1 T1 s1 T1 s3 T1 s1 T3",
                  Polarity::kPositive, "TLA", true},
        // B= filled, or TV negative: the runs say no more than that.
        CycleCase{"FilledOrNegative", "T17 s3 T3 s1 T1 s1 T1 s1 T1 s3", Polarity::kNegative,
                  nullptr, true}),
    [](const testing::TestParamInfo<CycleCase>& p) { return std::string(p.param.name); });

// A carrier heard in the silences: of two readings that key the same runs,
// the negative's, and no surer of its polarity than the runs are.
TEST(Interpretation, ACarrierInTheSilencesReadsTheNegative) {
  struct Mirrored {
    const char* runs;
    const char* negative;
  };
  for (const Mirrored& m : {Mirrored{"s20 T3 s3 T1 s1 T3 s1 T1 s1 T1 s3 T1 s1 T3", "NF="},
                            Mirrored{"T17 s3 T3 s1 T1 s1 T1 s1 T1 s3", "TV"}}) {
    SCOPED_TRACE(m.runs);
    const std::optional<Interpretation> i =
        interpretCycle(cycleOf(m.runs), unit(), builtInMorseTable(), SilenceCarrier::kFaint);
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->reading.polarity, Polarity::kNegative);
    EXPECT_EQ(i->ident, m.negative);
    EXPECT_LT(i->polaritySureness, 1);
  }
}

// A negative faded out through most of a repetition: seconds of silence no
// DAID lasts, then the gap's tone, its ident, and the next gap's tone. Read
// as anything, it is not a DAID.
TEST(Interpretation, SilenceLongerThanADaidIsNone) {
  const std::optional<Interpretation> i = interpretCycle(
      cycleOf("s80 T14 s3 T1 s1 T1 s3 T14"), unit(), builtInMorseTable(), SilenceCarrier::kNone);
  if (i.has_value()) {
    EXPECT_FALSE(i->ident.ends_with('=')) << i->ident;
  }
}

}  // namespace
}  // namespace varnolt::listen
