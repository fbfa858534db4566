/*
 * Runs foldText over a table of texts and widths, giving the width when a case fails.
 */
#include "platform/terminal/fold_text.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

using Lines = std::vector<std::string>;

TEST(FoldText, BreaksAtBlanksAndCutsOnlyLongWords) {
  const std::string notice = "Please make the terminal at least 80x24 (it is 40x10).";
  struct Case {
    std::string_view text;
    int width;
    Lines lines;
  };
  // "80x24 (it is 40x10)." has exactly 20 characters, so it stays whole at width 20 and breaks at
  // 19. In "abcdefgh ij" the cut word's rest fills a line of its own.
  const Case cases[] = {
      {notice, 80, {notice}},
      {notice, 40, {"Please make the terminal at least 80x24", "(it is 40x10)."}},
      {notice, 20, {"Please make the", "terminal at least", "80x24 (it is 40x10)."}},
      {notice, 19, {"Please make the", "terminal at least", "80x24 (it is", "40x10)."}},
      {"abcdefgh ij", 4, {"abcd", "efgh", "ij"}},
      {"ab cd", 2, {"ab", "cd"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(foldText(c.text, c.width), c.lines) << c.width;
}

}  // namespace
}  // namespace varnolt
