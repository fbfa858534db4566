// The whole program driven through the seam: scripted keys in, the exact
// screen (text and colours) and the play requests out.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "session.h"

namespace varnolt::testing {
namespace {

struct ScreenCase {
  std::string name;
  bool fromStart = false;
  std::vector<int> keys;
};

// The sessions of tests/screen_cases.txt, which the tmux run of the real
// binary shares, so both are held to the same golden screens.
std::vector<ScreenCase> loadScreenCases() {
  std::ifstream in(std::string(VARNOLT_GOLDEN_DIR) + "/../screen_cases.txt");
  std::vector<ScreenCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t bar = line.find('|', at);
      fields.push_back(line.substr(at, bar - at));
      at = bar + 1;
    }
    ScreenCase c;
    c.name = fields[0].substr(0, fields[0].find(' '));
    c.fromStart = fields[1].find("start") != std::string::npos;
    const std::string script = line.substr(at + 1);  // one blank after the bar
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '\\' && i + 1 < script.size() && script[i + 1] == 'n') {
        c.keys.push_back(kKeyEnter);
        ++i;
      } else if (script[i] == '\\' && i + 1 < script.size() && script[i + 1] == 'u') {
        c.keys.push_back(kKeyUp);
        ++i;
      } else {
        c.keys.push_back(static_cast<unsigned char>(script[i]));
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, MatchesGolden) {
  const ScreenCase& c = GetParam();
  Session s;
  if (!c.fromStart) s.terminal.type(kToFirstPrompt);
  for (int key : c.keys) s.terminal.press(key);
  s.run();
  expectGolden(c.name, s.dump());
}

INSTANTIATE_TEST_SUITE_P(Program, ScreenTest, ::testing::ValuesIn(loadScreenCases()),
                         [](const auto& param) { return param.param.name; });

TEST(Farewell, EndsWithStatusZeroAfterOneAndAHalfSeconds) {
  for (const char* word : {"end\n", "stop\n"}) {
    Session s;
    s.terminal.type(kToFirstPrompt);
    s.terminal.type(word);
    EXPECT_EQ(s.run(), 0) << word;
    EXPECT_DOUBLE_EQ(s.clock.waited(), 1.5);
    const std::string text = screenText(s.console.screen());
    EXPECT_NE(text.find("\n  Thanks for using VARNOLT!\n"), std::string::npos) << text;
  }
}

TEST(KeyWaits, KeyEndingAWaitNeverReachesTheNextLine) {
  // The two keys that end the waits are letters; the first typed line must
  // still be exactly what follows them.
  Session s;
  s.terminal.type("xyE\n");
  s.run();
  EXPECT_NE(screenText(s.console.screen()).find("? E\n"), std::string::npos);
  EXPECT_EQ(s.tone.requests, std::vector<std::string>{});
}

TEST(KeyWaits, ExtendedKeyEndsAWaitAsOneKey) {
  Session s;
  s.terminal.press(kKeyUp);
  s.terminal.press(kKeyOtherExtended);
  s.terminal.type("KRT\n");
  s.run();
  EXPECT_NE(screenText(s.console.screen()).find("? KRT\n"), std::string::npos);
}

}  // namespace
}  // namespace varnolt::testing
