// The listening screen as a table of lines: what is being heard turned into
// the 24 rows of 80 cells the terminal shows (text and a colour per cell),
// with nothing of the terminal itself.
//
//   rows 1-2   the passband's scale and a marker over each tone being followed
//   rows 3-8   the waterfall, the newest row on top
//   rows 10-21 a panel of four lines per signal, newest first
//   row 22     a notice; rows 23-24 the status line and the keys
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/screen.h"
#include "listen/listener.h"

namespace varnolt {

constexpr int kWaterfallRows = 6;
constexpr int kPanelLines = 4;
constexpr int kPanelsShown = 3;

// One signal's panel.
struct SignalPanel {
  listen::HeardSignal signal;
  std::string listRow;  // the beacon list's row of its ident, with --beacons
};

struct ListenScreenState {
  std::string source;  // the recording, or the live source's name
  bool live = false;
  double seconds = 0;                   // how far into the audio
  std::optional<double> fractionRead;   // a recording: how much of it
  bool paused = false;
  bool ended = false;  // the recording has been read to its end
  std::deque<std::vector<float>> waterfall;  // dB above each row's floor, newest first
  listen::LiveStatus status;
  std::vector<SignalPanel> panels;  // newest first
  int chosen = 0;                   // the panel Up/Down chose
  std::string notice;
};

// A row of the screen: 80 characters and a colour for each, written as
// Screen::dump writes colours (0-9, then a-v).
struct ScreenLine {
  std::string text;
  std::string colours;
};

std::vector<ScreenLine> listenScreenLines(const ListenScreenState& state);

// The lines into the screen model the terminal renders.
void paintLines(const std::vector<ScreenLine>& lines, Screen& screen);

// The pitch a panel's signal stands for: a reading of the same tone (within
// this much) later takes its panel over.
constexpr double kSameToneHz = 25;

// Puts a new reading into its panel: the panel of the same tone and keying
// sense when there is one, else a new one in front. `chosen` follows its panel.
void takeReading(std::vector<SignalPanel>& panels, int& chosen, SignalPanel reading);

}  // namespace varnolt
