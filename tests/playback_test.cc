// What playback and the settings commands ask of the tone player, request by
// request, for typed sessions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "session.h"

namespace varnolt::testing {
namespace {

struct PlayCase {
  const char* name;
  const char* script;  // after the first prompt; a blank after a play command stops it
  const char* requests;
};

// clang-format off
const PlayCase kPlayCases[] = {
  {"x_positive",        "X\n+\n ",    "O4MN T150 L4 A P19 L9 A P19 L9 A P19 L4 A P1"},
  {"x_negative",        "X\n-\n ",    "O4MN T150 P3 L9 A P19 L9 A P19 L9 A P3 P19 L1 A1"},
  {"x_daid_positive",   "X=\n+\n ",   "O4MN T150 P19 L4 A P19 L9 A P19 L9 A P19 L4 A P3 P3 L1 A P3"},
  {"x_daid_negative",   "X=\n-\n ",   "O4MN T150 P3 L9 A P19 L9 A P19 L9 A P3 L4 A P1 A"},
  {"e_negative",        "E\n-\n ",    "O4MN T150 P19 L1 A1"},
  {"daid_alone_pos",    "=\n+\n ",    "O4MN T150 P3 L1 A P3"},
  {"daid_alone_neg",    "=\n-\n ",    "O4MN T150 P1 A"},
  {"refused_at_start",  "+\n-\n",     ""},
  {"refused_negative",  "E E\n-\n",   ""},
  {"refused_neither",   "E  E\n+\n",  ""},
  {"longer_minus_line", "E E\n-x\n ", "O4MN T150 P1"},
  {"plus_x_after_play", "X\n-\n E\n+X\n ",
                        "O4MN T150 P3 L9 A P19 L9 A P19 L9 A P3 P19 L1 A1 "
                        "P3 L9 A P19 L9 A P19 L9 A P3 P1"},
  {"octave_up_limit",   "E\n+\n t+\n t+\n t+\n ",
                        "O4MN T150 L9 A P1 O5 L9 A P1 O6 L9 A P1 O6 L9 A P1"},
  {"octave_down_limit", "E\n+\n t-\n t-\n t-\n t-\n t-\n ",
                        "O4MN T150 L9 A P1 O3 L9 A P1 O2 L9 A P1 O1 L9 A P1 O0 L9 A P1 "
                        "O0 L9 A P1"},
  {"octave_before_first_play", "E\nt-\n t+\n ", "O0 O4MN T150 L9 A P1 O5 L9 A P1"},
  {"octave_refused",    "t+\n",       "O1"},
  {"speeds",            "E\n+\n s100\n s31\n s256\n s 60 \n s0 4 5\n ",
                        "O4MN T150 L9 A P1 T100 L9 A P1 L9 A P1 L9 A P1 T 60 L9 A P1 "
                        "T0 4 5 L9 A P1"},
  // Only a tempo reaches the tone player: with anything after the digits
  // nothing is sent, and the positive sounds at the tempo in force.
  {"speed_articulation", "E\n+\n s150ml\n s150ms\n +\n ",
                        "O4MN T150 L9 A P1 L9 A P1 L9 A P1 L9 A P1"},
  {"speed_octave_note", "E\n+\n s150o0\n s100a\n t+\n ",
                        "O4MN T150 L9 A P1 L9 A P1 L9 A P1 O5 L9 A P1"},
  {"speed_rests",       "E\n+\n s150p1p1p1p1p1\n s32 p1\n ",
                        "O4MN T150 L9 A P1 L9 A P1 L9 A P1"},
  {"speed_not_digits",  "E\n+\n s150.5\n s1e2\n s+100\n s&H64\n s 100x\n ",
                        "O4MN T150 L9 A P1 L9 A P1 L9 A P1 L9 A P1 L9 A P1 L9 A P1"},
  {"beep_then_octave",  "E\n+\n t+\n Eb\n+\n t+\n ",
                        "O4MN T150 L9 A P1 O5 L9 A P1 O4d8 L9 A P1 O6 L9 A P1"},
  {"abandoned_at_first", "E\n+\n b\n-\n",  "O4MN T150 L9 A P1 O4d8"},
  {"speed_not_numbers", "s\ns0\nsx\nsound\n", "O4d8 O4d8 O4d8"},
};
// clang-format on

std::string joined(const std::vector<std::string>& requests) {
  std::string out;
  for (const std::string& r : requests) out += (out.empty() ? "" : " ") + r;
  return out;
}

class PlayTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayTest, SendsTheseRequests) {
  Session s;
  s.terminal.type(kToFirstPrompt);
  s.terminal.type(GetParam().script);
  s.run();
  EXPECT_EQ(joined(s.tone.requests), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Playback, PlayTest, ::testing::ValuesIn(kPlayCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Playback, RepeatsUntilAKeyIsPressedAndTakesOnlyThatKey) {
  Session s;
  s.terminal.type(kToFirstPrompt);
  s.terminal.type("E\n+\n");
  s.terminal.pressAfterPolls(3, 'Q');  // found by the third poll: three passes
  s.run();
  EXPECT_EQ(joined(s.tone.requests), "O4MN T150 L9 A P1 L9 A P1 L9 A P1");
  // The key ended the repetition and did not become part of the next line.
  EXPECT_NE(screenText(s.console.screen()).find("or 'end':\n?\n"), std::string::npos);
}

TEST(Playback, HintIsShownOnceFromColumn15) {
  Session s;
  s.terminal.type(kToFirstPrompt);
  s.terminal.type("E\n+\n +\n ");
  s.run();
  const std::string text = screenText(s.console.screen());
  const std::string hint = "\n              (press a key to stop the repetition)\n";
  ASSERT_NE(text.find(hint), std::string::npos) << text;
  EXPECT_EQ(text.find(hint), text.rfind(hint));
}

}  // namespace
}  // namespace varnolt::testing
