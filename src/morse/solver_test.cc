#include "morse/solver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

using Candidates = std::vector<std::string>;

struct SolveCase {
  const char* heard;
  Candidates positives;  // in the order they are listed
};

// The worked examples a listener checks against, and the order: fewest joins
// first, then by table row, so digits (rows 27-36) come after the letters. A
// heard long tone between repeats ("=") is a positive's silent gap, and a heard
// silence there is a positive's DAID.
TEST(SolveHeard, ListsEveryPositiveInOrder) {
  const MorseTable table = readMorseTable();
  // clang-format off
  const SolveCase cases[] = {
    {"FA=",   {"DRE",  "DRT",  "SRE",  "SRT"}},
    {"TEET=", {"EOE",  "EOT",  "TOE",  "TOT"}},
    {"VI=",   {"BD",   "BK",   "HD",   "HK"}},
    {"H+N=",  {"5A",   "5I",   "6A",   "6I"}},
    {"INA=",  {"KRE",  "KRT",  "URE",  "URT"}},
    {"S",     {"B=",   "H=",   "V=",   "X="}},
    {"E E=",  {}},  // the heard blank would be a six-unit tone
    {"E E",   {}},
    {"E",     {"A=",   "I=",   "M=",   "N="}},
    {"T+T=",  {"EEE",  "EET",  "TEE",  "TET"}},
    // dash, three dots, dash is no character: it needs one join
    {"H=",    {"4",    "5",    "6",    "B+T",  "D+A",  "N+U",  "T+V"}},
    // seven dots, and six dots with a dash at either end: all need one join
    {"H+I=",  {"B+S",  "B+U",  "D+H",  "D+V",  "H+S",  "H+U",  "I+4",  "I+5",
               "N+4",  "N+5",  "S+H",  "S+V",  "5+A",  "5+I",  "6+A",  "6+I"}},
  };
  // clang-format on
  for (const SolveCase& c : cases) {
    ASSERT_TRUE(isHeardIdent(c.heard)) << c.heard;
    const std::optional<Candidates> got = solveHeard(table, c.heard);
    ASSERT_TRUE(got.has_value()) << c.heard;
    EXPECT_EQ(*got, c.positives) << c.heard;
  }
}

// A table without the one-element characters: lines that need a dash cannot
// be written and drop out, and the order follows the table, not the alphabet.
TEST(SolveHeard, DropsLinesTheTableCannotWrite) {
  const MorseTable table = readMorseTable(R"(S,"_ _ _", I,"_ _", END,"")");
  // Three dots heard between the ends give five: S then I, or I then S.
  EXPECT_EQ(solveHeard(table, "I+I="), (Candidates{"S+I", "I+S"}));
}

TEST(SolveHeard, GivesUpPastTheLimit) {
  const MorseTable table = readMorseTable();
  EXPECT_EQ(solveHeard(table, "S=", 4), (Candidates{"B", "H", "V", "X"}));
  EXPECT_EQ(solveHeard(table, "S=", 3), std::nullopt);
  // Between two heard dashes, "H+H" is a positive group of a dash, seven dots
  // and a dash, written in many ways; twenty of them multiply far past the
  // limit, and the answer comes without listing them.
  std::string heard = "H+H";
  for (int i = 0; i < 20; ++i) heard += "TH+H";
  ASSERT_TRUE(isHeardIdent(heard));
  EXPECT_EQ(solveHeard(table, heard), std::nullopt);
}

TEST(IsHeardIdent, AcceptsOnlyWhatAnIdentIsWrittenWith) {
  for (const char* heard : {"FA=", "E", "0", "H+N=", "E E=", "A  B", "CQ CQ", "5+E+T"})
    EXPECT_TRUE(isHeardIdent(heard)) << heard;
  for (const char* heard : {"", "=", "fa=", "Fa", "F,A", "F-A", "+A", "A+", "A++B", "A+ B", "A +B",
                            "A =", "A==", "=A", "A=B", " A", "A ", "A\t", "\xc4"})
    EXPECT_FALSE(isHeardIdent(heard)) << '"' << heard << '"';
  EXPECT_TRUE(isHeardIdent(std::string(kMaxHeardLength, 'E')));
  EXPECT_FALSE(isHeardIdent(std::string(kMaxHeardLength + 1, 'E')));
}

}  // namespace
}  // namespace varnolt
