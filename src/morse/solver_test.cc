#include "morse/solver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fakes.h"
#include "screens/conversion.h"
#include "screens/program.h"

namespace varnolt {
namespace {

using Candidates = std::vector<std::string>;

struct SolveCase {
  const char* heard;
  Candidates positives;  // in the order they are listed
};

// The worked examples a listener checks against, and the order: fewest joins
// first, then by table row, so digits (rows 27-36) come after the letters.
TEST(SolveHeard, ListsEveryPositiveInOrder) {
  const MorseTable table = readMorseTable();
  // clang-format off
  const SolveCase cases[] = {
    {"FA=",   {"DRE=", "DRT=", "SRE=", "SRT="}},
    {"TEET=", {"EOE=", "EOT=", "TOE=", "TOT="}},
    {"VI=",   {"BD=",  "BK=",  "HD=",  "HK="}},
    {"H+N=",  {"5A=",  "5I=",  "6A=",  "6I="}},
    {"S=",    {"B=",   "H=",   "V=",   "X="}},
    {"INA=",  {"KRE=", "KRT=", "URE=", "URT="}},
    {"E E=",  {}},  // the heard blank would be a six-unit tone
    {"E",     {"A",    "I",    "M",    "N"}},
    {"T+T",   {"EEE",  "EET",  "TEE",  "TET"}},
    // dash, three dots, dash is no character: it needs one join
    {"H",     {"4",    "5",    "6",    "B+T",  "D+A",  "N+U",  "T+V"}},
    // seven dots, and six dots with a dash at either end: all need one join
    {"H+I",   {"B+S",  "B+U",  "D+H",  "D+V",  "H+S",  "H+U",  "I+4",  "I+5",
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
  EXPECT_EQ(solveHeard(table, "I+I"), (Candidates{"S+I", "I+S"}));
}

TEST(SolveHeard, GivesUpPastTheLimit) {
  const MorseTable table = readMorseTable();
  EXPECT_EQ(solveHeard(table, "S", 4), (Candidates{"B", "H", "V", "X"}));
  EXPECT_EQ(solveHeard(table, "S", 3), std::nullopt);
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

// What a random heard ident would be typed as: characters apart by letter
// gaps, joins or (now and then) a blank, and sometimes the DAID.
std::string randomHeard(std::mt19937& random) {
  static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::string heard(1, kCharacters[static_cast<std::size_t>(pick(36))]);
  for (int count = 1 + pick(3); count > 0; --count) {
    const int gap = pick(10);
    if (gap < 3) heard += '+';
    if (gap == 3) heard += ' ';
    heard += kCharacters[static_cast<std::size_t>(pick(36))];
  }
  if (pick(2) == 1) heard += '=';
  return heard;
}

// The length of the first element of a keying line.
std::size_t firstElement(std::string_view line) { return line.find(' '); }
std::size_t lastElement(std::string_view line) { return line.size() - 1 - line.rfind(' '); }

// Converted as the user would type it, every positive sounds, in negative,
// exactly what was heard between its first and last element (which the
// repeat gap's long tone hides).
TEST(SolveHeard, EveryPositiveKeysWhatWasHeard) {
  testing::ScriptedTerminal terminal;
  testing::FakeClock clock;
  testing::RecordingTonePlayer tone;
  Console console(terminal, clock);
  Program program(console, tone);
  program.table = readMorseTable();
  std::mt19937 random(20240611);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string heard = randomHeard(random);
    ASSERT_TRUE(isHeardIdent(heard)) << heard;
    const bool daid = heard.back() == '=';
    const std::string h =
        keyingLine(program.table, std::string_view(heard).substr(0, heard.size() - daid)).line;
    const std::optional<Candidates> positives = solveHeard(program.table, heard);
    ASSERT_TRUE(positives.has_value()) << heard;
    // Without a heard blank every choice of first and last element is Morse.
    if (heard.find(' ') == std::string::npos) {
      EXPECT_GE(positives->size(), 4u) << heard;
    }
    for (const std::string& positive : *positives) {
      program.commandLine = positive;
      convertIdent(program);
      ASSERT_TRUE(tone.requests.empty()) << positive;  // no character was refused
      std::string_view line = program.conversion.positiveLine;
      std::string_view negative = program.conversion.negativeLine;
      ASSERT_EQ(program.conversion.daid == kTrue, daid) << positive;
      // The DAID's silence at both ends (its long tone in the negative).
      const std::size_t lead = line.find_first_not_of(' ');
      const std::size_t trail = line.size() - 1 - line.find_last_not_of(' ');
      EXPECT_EQ(lead + trail, daid ? 5u : 0u) << positive;
      line = line.substr(lead, line.size() - lead - trail);
      negative = negative.substr(lead, negative.size() - lead - trail);
      const std::size_t first = firstElement(line);
      const std::size_t last = lastElement(line);
      ASSERT_TRUE(first == 1 || first == 3) << positive;
      ASSERT_TRUE(last == 1 || last == 3) << positive;
      ASSERT_GT(line.size(), first + last) << positive;
      EXPECT_EQ(negative.substr(first, negative.size() - first - last), h)
          << heard << " -> " << positive;
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace varnolt
