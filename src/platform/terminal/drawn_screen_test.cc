#include "platform/terminal/drawn_screen.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnolt {
namespace {

// A screen as the program leaves it while a line is typed, with a notice up.
struct Shown {
  Screen screen;
  bool noticeShown = true;
  std::string notice = "Sound is off";
  int lines = 25;
  int columns = 80;

  Shown() {
    screen.at(1, 1) = Cell{'K', 15};
    screen.at(24, 1) = Cell{'?', 7};
    screen.row = 24;
    screen.col = 3;
    screen.cursorVisible = true;
  }
  RenderInputs inputs() const { return {&screen, noticeShown, notice, lines, columns}; }
};

// Each change must reach the terminal, however small: a render of it never
// passes for the last one drawn.
TEST(DrawnScreen, EveryChangeIsDrawn) {
  const struct {
    const char* name;
    std::function<void(Shown&)> change;
  } cases[] = {
      {"a character", [](Shown& s) { s.screen.at(1, 1).ch = 'R'; }},
      {"a colour alone", [](Shown& s) { s.screen.at(1, 1).colour = 14; }},
      {"blink alone", [](Shown& s) { s.screen.at(1, 1).colour = 31; }},
      {"the last cell of row 24", [](Shown& s) { s.screen.at(24, 80).ch = 'E'; }},
      {"the cursor's row", [](Shown& s) { s.screen.row = 23; }},
      {"the cursor's column (a pending wrap)", [](Shown& s) { s.screen.col = 81; }},
      {"the cursor hidden", [](Shown& s) { s.screen.cursorVisible = false; }},
      {"the notice's text", [](Shown& s) { s.notice = "Sound is on again"; }},
      {"the notice taken down", [](Shown& s) { s.noticeShown = false; }},
      {"the terminal's rows", [](Shown& s) { s.lines = 24; }},
      {"the terminal's columns", [](Shown& s) { s.columns = 100; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    DrawnScreen drawn;
    EXPECT_FALSE(drawn.shows(shown.inputs())) << "nothing drawn yet";
    drawn.remember(shown.inputs());
    ASSERT_TRUE(drawn.shows(shown.inputs()));
    c.change(shown);
    EXPECT_FALSE(drawn.shows(shown.inputs()));
  }
}

// The notice is kept as drawn, not looked at where the terminal keeps it; a
// model's first screen after a notice alone (sound news before the title) and
// an empty notice shown (a row cleared) are drawn too.
TEST(DrawnScreen, ChangesInPlaceAndFirstsAreDrawn) {
  Shown shown;
  DrawnScreen drawn;
  drawn.remember({nullptr, true, shown.notice, 25, 80});
  EXPECT_FALSE(drawn.shows(shown.inputs())) << "the first model";
  drawn.remember(shown.inputs());
  shown.notice[11] = 'n';  // written over where it is kept
  EXPECT_FALSE(drawn.shows(shown.inputs())) << "the notice written over";
  shown.noticeShown = false;
  drawn.remember(shown.inputs());
  shown.noticeShown = true;
  shown.notice.clear();
  EXPECT_FALSE(drawn.shows(shown.inputs())) << "an empty notice";
}

}  // namespace
}  // namespace varnolt
