// The whole program driven through the seam: scripted keys in, the exact
// screen (text and colours) and the play requests out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace varnolt::testing {
namespace {

struct ScreenCase {
  const char* name;
  const char* script;  // typed after the first prompt unless fromStart
  bool fromStart = false;
};

// clang-format off
const ScreenCase kScreenCases[] = {
  // Start-up road and the driver.
  {"startup_title",          "",                      true},
  {"startup_help",           " ",                     true},
  {"startup_first_prompt",   "  ",                    true},
  {"start_again",            "start\n ",              false},
  {"empty_and_blank_lines",  "\n   \n",               false},
  {"redo_from_start",        "A,B\n  \"X\" y\n\"E\n",  false},
  {"clear",                  "KRT\nclear\n",          false},
  {"unknown_character",      "b\nStop\n",             false},
  {"end_with_blanks",        "  end  \n",             false},
  {"refused_after_start_up", "+\n-\n",                false},
  // Keying displays.
  {"convert_krt",            "KRT\n",                 false},
  {"convert_x_daid",         "X=\n",                  false},
  {"convert_a_join_a",       "A+A\n",                 false},
  {"convert_cq_cq",          "CQ CQ\n",               false},
  {"convert_e",              "E\n",                   false},
  {"convert_daid_alone",     "=\n",                   false},
  {"convert_a_join_join_b",  "A++B\n",                false},
  {"convert_over_60",        "MORSE CODE 0\n",        false},
  {"convert_daid_58",        "OOOO=\n",               false},
  {"convert_end_as_ident",   "END\n",                 false},
  {"convert_abandoned",      "Ab\n",                  false},
  {"convert_teet_hint",      "TEET=\n",               false},
  {"demonstration_typed",    "VUN  SIMA\n",           false},
  // Guidance screens.
  {"help",                   "help\n",                false},
  {"help_reverse",           "help-\n",               false},
  {"sound",                  "sound\n",               false},
  {"key",                    "key\n",                 false},
  {"quiz",                   "quiz\n",                false},
  {"quiz_q1_a1",             "q1\nKRT\na1\n",         false},
  {"quiz_q3",                "q3\n",                  false},
  {"quiz_q6_held_back",      "q6\n",                  false},
  {"quiz_q6_after_reverse",  "q6\nq6\n",              false},
  {"quiz_q8_a8",             "help-\nq8\na8\n",       false},
  {"quiz_q9_a9",             "q9\na9\n",              false},
  {"quiz_q10",               "q10\na\nq 12\n",        false},
  {"quiz_no_block",          "abc\nQ1\n",             false},
  {"quiz_q5_three_times",    "q5\nq5\nq5\n",          false},
};
// clang-format on

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, MatchesGolden) {
  const ScreenCase& c = GetParam();
  Session s;
  if (!c.fromStart) s.terminal.type(kToFirstPrompt);
  s.terminal.type(c.script);
  s.run();
  expectGolden(c.name, s.dump());
}

INSTANTIATE_TEST_SUITE_P(Program, ScreenTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Farewell, EndsWithStatusZeroAfterOneAndAHalfSeconds) {
  for (const char* word : {"end\n", "stop\n"}) {
    Session s;
    s.terminal.type(kToFirstPrompt);
    s.terminal.type(word);
    EXPECT_EQ(s.run(), 0) << word;
    EXPECT_DOUBLE_EQ(s.clock.waited(), 1.5);
    const std::string text = s.console.screen().text();
    EXPECT_NE(text.find("\n  Thanks for using VARNOLT!\n"), std::string::npos) << text;
  }
}

TEST(KeyWaits, KeyEndingAWaitNeverReachesTheNextLine) {
  // The two keys that end the waits are letters; the first typed line must
  // still be exactly what follows them.
  Session s;
  s.terminal.type("xyE\n");
  s.run();
  EXPECT_NE(s.console.screen().text().find("? E\n"), std::string::npos);
  EXPECT_EQ(s.tone.requests, std::vector<std::string>{});
}

TEST(KeyWaits, ExtendedKeyEndsAWaitAsOneKey) {
  Session s;
  s.terminal.press(kKeyUp);
  s.terminal.press(kKeyOtherExtended);
  s.terminal.type("KRT\n");
  s.run();
  EXPECT_NE(s.console.screen().text().find("? KRT\n"), std::string::npos);
}

}  // namespace
}  // namespace varnolt::testing
