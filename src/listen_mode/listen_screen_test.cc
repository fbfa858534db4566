#include "listen_mode/listen_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Polarity;

// KRT at 12 WPM (a unit of 0.1 s), a repetition every 4 s from 1.0 s on.
HeardSignal krt(Polarity polarity = Polarity::kPositive) {
  HeardSignal signal;
  signal.pitchHz = 1020;
  signal.wpm = 12;
  signal.tempo = 150;
  signal.polarity = polarity;
  signal.snrDb = 20.4;
  signal.cycleSeconds = 4;
  signal.keying = polarity == Polarity::kPositive ? "___ _ ___   _ ___ _   ___"
                                                  : "   _ _   ___ _   _ ___   ";
  signal.heard = "KRT";
  signal.idents = {"KRT"};
  signal.confidence = 0.93;
  signal.firstSeconds = 1.0;
  signal.lastSeconds = 13.0;
  signal.keyingStartSeconds = 1.0;
  return signal;
}

std::vector<std::string> texts(const std::vector<ScreenLine>& lines) {
  std::vector<std::string> out;
  for (const ScreenLine& line : lines) {
    std::string text = line.text;
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

// Each line's colours with the blanks' left out: "f" a bright white run,
// "e" yellow and so on, one symbol for each run of cells.
std::vector<std::string> colourRuns(const std::vector<ScreenLine>& lines) {
  std::vector<std::string> out;
  for (const ScreenLine& line : lines) {
    std::string runs;
    for (std::size_t c = 0; c < line.text.size(); ++c) {
      if (line.text[c] == ' ') continue;
      if (runs.empty() || runs.back() != line.colours[c]) runs += line.colours[c];
    }
    out.push_back(runs);
  }
  return out;
}

ListenScreenState fileState() {
  ListenScreenState state;
  state.source = "krt.wav";
  state.seconds = 9.05;
  state.fractionRead = 0.5;
  state.status.levelDb = -31.6;
  // A loud tone in column 23 (1020 Hz), fainter on either side.
  std::vector<float> row(80, 0.0F);
  row[21] = 7;
  row[22] = 16;
  row[23] = 30;
  row[24] = 21;
  row[25] = 11;
  state.waterfall = {row, std::vector<float>(80, 0.0F), row};
  state.panels = {{krt(), "KRT  440 kHz  Kerteminde  DNK"}};
  return state;
}

TEST(ListenScreenLines, ARecordingWithOneSignalHeard) {
  const std::vector<ScreenLine> lines = listenScreenLines(fileState());
  ASSERT_EQ(lines.size(), 24U);
  for (const ScreenLine& line : lines) {
    EXPECT_EQ(line.text.size(), 80U);
    EXPECT_EQ(line.colours.size(), 80U);
  }
  const std::vector<std::string> want = {
      "200    500          1000           1500          2000          2500      3000 Hz",
      "                       v",
      "                     :*@#+",
      "",
      "                     :*@#+",
      "",
      "",
      "",
      "--------------------------------------------------------------------------------",
      ">1 1020 Hz  12.0 WPM (tempo 150)  positive  SNR 20.4 dB  confidence 0.93",
      // From 1.45 s (where 76 units back from 9.05 s fall) to the first unit of
      // the repetition that began at 9.0 s.
      "     ___   _ ___ _   ___               ___ _ ___   _ ___ _   ___               _",
      "    _   ___ _   _ ___   _______________   _ _   ___ _   _ ___   _______________",
      "  heard KRT  ident KRT  list KRT  440 kHz  Kerteminde  DNK",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      " krt.wav  0:09 (50%)  1 signal  level -32 dB",
      " q quit  p pause  Up/Down choose  Enter play its positive  s save picture",
  };
  EXPECT_EQ(texts(lines), want);
  const std::vector<std::string> colours = colourRuns(lines);
  EXPECT_EQ(colours[1], "e");        // the marker over the tone followed
  EXPECT_EQ(colours[2], "7bfeb");    // the waterfall's shades
  EXPECT_EQ(colours[9], "f");        // the chosen panel
  EXPECT_EQ(colours[10], "f");       // the positive line, as the trainer draws it
  EXPECT_EQ(colours[11], "e");       // and the negative beneath it in yellow
  EXPECT_EQ(colours[22], "b");
}

TEST(ListenScreenLines, PanelsNewestFirstWithTheChosenOneAlwaysInView) {
  ListenScreenState state = fileState();
  state.waterfall.clear();
  state.live = true;
  state.source = "null.monitor";
  state.fractionRead.reset();
  state.panels.clear();
  // Four signals, 1020 Hz the oldest, and a negative one among them.
  for (int n = 0; n < 4; ++n) {
    SignalPanel panel{krt(n == 1 ? Polarity::kNegative : Polarity::kPositive), ""};
    panel.signal.pitchHz = 1020 + 200 * n;
    int chosen = 0;
    takeReading(state.panels, chosen, panel);
  }
  struct Case {
    int chosen;
    std::vector<std::string> heads;  // the panels' first lines, top to bottom
  };
  const Case cases[] = {
      {0, {">1 1620 Hz", " 2 1420 Hz", " 3 1220 Hz"}},
      {2, {" 1 1620 Hz", " 2 1420 Hz", ">3 1220 Hz"}},
      {3, {" 2 1420 Hz", " 3 1220 Hz", ">4 1020 Hz"}},
  };
  for (const Case& c : cases) {
    state.chosen = c.chosen;
    const std::vector<std::string> text = texts(listenScreenLines(state));
    std::vector<std::string> heads;
    for (int panel = 0; panel < kPanelsShown; ++panel)
      heads.push_back(text[static_cast<std::size_t>(9 + panel * kPanelLines)].substr(0, 10));
    EXPECT_EQ(heads, c.heads) << c.chosen;
    EXPECT_EQ(text[22], " live null.monitor  0:09  4 signals  level -32 dB");
  }
  // Only tones still heard carry a marker: all four, within two cycles of the last.
  EXPECT_EQ(texts(listenScreenLines(state))[1],
            "                       v     v    v     v");
  state.seconds = 30;
  EXPECT_EQ(texts(listenScreenLines(state))[1], "");
}

TEST(ListenScreenLines, ANegativeIsDrawnByItsPositiveWithTheNegativeBeneath) {
  ListenScreenState state = fileState();
  state.panels = {{krt(Polarity::kNegative), ""}};
  const std::vector<std::string> text = texts(listenScreenLines(state));
  const std::vector<std::string> positive = texts(listenScreenLines(fileState()));
  EXPECT_EQ(text[9], ">1 1020 Hz  12.0 WPM (tempo 150)  negative  SNR 20.4 dB  confidence 0.93");
  EXPECT_EQ(text[10], positive[10]);
  EXPECT_EQ(text[11], positive[11]);
}

TEST(ListenScreenLines, TheKeyingScrollsLeftAsTheRecordingPlaysAndStopsWhenTheToneDoes) {
  ListenScreenState state = fileState();
  const std::string at9 = texts(listenScreenLines(state))[10];
  state.seconds = 9.35;  // three units later
  const std::string later = texts(listenScreenLines(state))[10];
  EXPECT_EQ(later.substr(4, at9.size() - 7), at9.substr(7));
  EXPECT_EQ(later.substr(later.size() - 3), "___");  // the dash that began at 9.0 s
  // Heard last at 13 s: a cycle on, nothing new comes in.
  state.seconds = 17;
  const std::string stopped = texts(listenScreenLines(state))[10];
  state.seconds = 40;
  EXPECT_EQ(texts(listenScreenLines(state))[10], stopped);
}

TEST(ListenScreenLines, PausedAndEndedSayWhereTheyStand) {
  ListenScreenState state = fileState();
  state.paused = true;
  state.ended = true;
  state.notice = "Saved ./00-00-01_1020Hz_KRT.png";
  const std::vector<ScreenLine> lines = listenScreenLines(state);
  EXPECT_EQ(texts(lines)[21], "Saved ./00-00-01_1020Hz_KRT.png");
  EXPECT_EQ(texts(lines)[22],
            " krt.wav  0:09 (50%)  1 signal  level -32 dB  end of the recording  PAUSED");
  Screen screen;
  paintLines(lines, screen);
  EXPECT_EQ(screen.at(22, 1).ch, 'S');
  EXPECT_EQ(screen.at(22, 1).colour, 14);
  EXPECT_EQ(screen.at(25, 1).ch, ' ');
}

TEST(TakeReading, ALaterReadingOfTheSameToneTakesItsPanelOverAndTheChosenOneStays) {
  std::vector<SignalPanel> panels;
  int chosen = 0;
  takeReading(panels, chosen, {krt(), ""});
  HeardSignal other = krt();
  other.pitchHz = 700;
  takeReading(panels, chosen, {other, ""});
  ASSERT_EQ(panels.size(), 2U);
  EXPECT_EQ(panels[0].signal.pitchHz, 700);
  EXPECT_EQ(chosen, 1);  // still the 1020 Hz one
  HeardSignal again = krt();
  again.pitchHz = 1030;
  again.firstSeconds = 20;
  again.idents = {"KRT", "KRI"};
  takeReading(panels, chosen, {again, ""});
  ASSERT_EQ(panels.size(), 2U);
  EXPECT_EQ(panels[1].signal.idents.size(), 2U);
  EXPECT_EQ(panels[1].signal.firstSeconds, 1.0);  // heard since the first reading
  // The same tone the other way round is another signal.
  takeReading(panels, chosen, {krt(Polarity::kNegative), ""});
  EXPECT_EQ(panels.size(), 3U);
}

}  // namespace
}  // namespace varnolt
