/*
 * Lays out the listening screen as lines of characters with a colour for each, and copies such
 * lines into screen cells. listenScreenLines computes a frame from the ListenScreenState alone:
 * scale, markers, waterfall, a fixed block of signal panels, then notice, status and keys.
 * paintLines writes that frame over the whole screen. takeReading works between frames, merging a
 * new reading into the panel list that the next frame draws.
 */
#include "listen_mode/listen_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/colour.h"
#include "listen_mode/waterfall.h"
#include "listen_mode/report_text.h"

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Polarity;

constexpr int kColumns = Screen::kCols;
// Colours are kept as hexadecimal digits, one character beside each text character; paintLines
// turns them into the numbers 0 to 15.
constexpr char kWhite = '7';
constexpr char kLightCyan = 'b';
constexpr char kYellow = 'e';
constexpr char kBrightWhite = 'f';
// The keying display's colours: the positive line bright white, the negative yellow.
constexpr char kPositiveLine = kBrightWhite;
constexpr char kNegativeLine = kYellow;
constexpr int kKeyingColumn = 4;  // where a panel's keying lines start (0-based)

// Both strings must keep the full kColumns length, because put and waterfallLine write into them
// by index.
ScreenLine blankLine() {
  return {std::string(kColumns, ' '), std::string(kColumns, kWhite)};
}

// `text` at `column`, cut at the edge, in `colour`.
void put(ScreenLine& line, int column, std::string_view text, char colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    // Characters outside the line are dropped one by one, so a marker at the -1 that columnOf
    // returns for a pitch off the scale is not drawn.
    if (at < 0 || at >= kColumns) continue;
    const char ch = text[i];
    // Works byte by byte: a character of two UTF-8 bytes shows as two question marks. The cast
    // keeps bytes above 127 from being passed as negative values.
    line.text[static_cast<std::size_t>(at)] = isPrintableAscii(static_cast<unsigned char>(ch)) ? ch : '?';
    line.colours[static_cast<std::size_t>(at)] = colour;
  }
}

ScreenLine lineOf(std::string_view text, char colour) {
  ScreenLine line = blankLine();
  put(line, 0, text, colour);
  return line;
}

// The low edge is included and the high edge is not, so the fraction stays below one; a pitch
// halfway between them lands at kColumns / 2.
int columnOf(double hz) {
  if (hz < kWaterfallLowHz || hz >= kWaterfallHighHz) return -1;
  return static_cast<int>((hz - kWaterfallLowHz) / (kWaterfallHighHz - kWaterfallLowHz) *
                          kColumns);
}

ScreenLine scaleLine() {
  ScreenLine line = blankLine();
  put(line, 0, "200", kWhite);
  // Inner labels are centred on their frequency, a four-digit one starting two columns to the
  // left. The end labels are placed by hand, since centring would push part of them off the line.
  for (int hz = 500; hz < 3000; hz += 500) {
    const std::string label = std::to_string(hz);
    put(line, columnOf(hz) - static_cast<int>(label.size()) / 2, label, kWhite);
  }
  put(line, kColumns - 7, "3000 Hz", kWhite);
  return line;
}

// The shade of a level above the row's floor: a character and a colour of the
// trainer's palette, brighter as it is louder.
struct Shade {
  float aboveDb;
  char ch;
  char colour;
};
// The order must run from loudest to quietest because waterfallLine takes the first threshold
// reached: 17 dB fails 28 and 20 and becomes '*'. Below 3 dB the cell stays blank.
constexpr Shade kShades[] = {{28, '@', kBrightWhite}, {20, '#', kYellow}, {15, '*', kLightCyan},
                             {10, '+', kLightCyan},   {6, ':', kWhite},   {3, '.', kWhite}};

ScreenLine waterfallLine(const std::vector<float>& levels) {
  ScreenLine line = blankLine();
  // A short row leaves the rest of the line blank, and levels beyond the last column are ignored.
  for (std::size_t c = 0; c < levels.size() && c < static_cast<std::size_t>(kColumns); ++c) {
    for (const Shade& shade : kShades) {
      if (levels[c] < shade.aboveDb) continue;
      line.text[c] = shade.ch;
      line.colours[c] = shade.colour;
      break;
    }
  }
  return line;
}

// The length of one Morse unit in seconds, 0.15 at 8 WPM. An unknown speed counts as 12 WPM, which
// also avoids dividing by zero.
double unitOf(const HeardSignal& signal) { return signal.wpm > 0 ? 1.2 / signal.wpm : 0.1; }

// Whether a panel's tone is still being followed: heard within its last cycle
// or two.
bool followed(const HeardSignal& signal, double seconds) {
  // With a cycle of 8 s the tone counts as followed for 2 * 8 + 1 = 17 s after it was last heard;
  // with an unknown cycle, 21 s.
  const double cycle = signal.cycleSeconds > 0 ? signal.cycleSeconds : 10;
  return seconds - signal.lastSeconds <= 2 * cycle + 1;
}

ScreenLine markerLine(const ListenScreenState& state) {
  ScreenLine line = blankLine();
  for (const SignalPanel& panel : state.panels)
    if (followed(panel.signal, state.seconds)) put(line, columnOf(panel.signal.pitchHz), "v", kYellow);
  // The tone being followed now is marked even when it has no panel yet; a pitch of 0 means there
  // is none.
  if (state.status.pitchHz > 0) put(line, columnOf(state.status.pitchHz), "v", kYellow);
  return line;
}

// Where nothing was heard yet, on both keying lines.
constexpr char kUnheard = '\0';

// The positive keying of the signal as it comes in: its repetition laid along
// the recording from where one starts, the newest unit at the right, up to
// where it was last heard.
std::string scrollingKeying(const HeardSignal& signal, double seconds, std::size_t width) {
  std::string positive = signal.keying;
  // A negative signal's keying is stored as heard, so tone and silence are swapped to get the
  // positive.
  if (signal.polarity == Polarity::kNegative)
    for (char& c : positive) c = c == '_' ? ' ' : '_';
  std::string out(width, kUnheard);
  // Leaving here also keeps the cycle below from being zero when the signal gives none.
  if (positive.empty()) return out;
  const double unit = unitOf(signal);
  const double length = static_cast<double>(positive.size()) * unit;
  // The repetitions follow each other a cycle apart, silence between them.
  const double cycle = std::max(signal.cycleSeconds, length);
  // The line scrolls on for at most one cycle after the signal was last heard, then stands still.
  const double until = std::min(seconds, signal.lastSeconds + cycle);
  // Counts units from the start of the keying: with a unit of 0.1 s, a start at 2.0 and `until` at
  // 5.05, the newest is unit 30.
  const auto newest = static_cast<long>(std::floor((until - signal.keyingStartSeconds) / unit));
  for (std::size_t i = 0; i < width; ++i) {
    const double at =
        signal.keyingStartSeconds + static_cast<double>(newest - static_cast<long>(width - 1 - i)) * unit;
    // Columns before the signal was first heard stay kUnheard; the half unit allows for a start
    // that falls between two units.
    if (at < signal.firstSeconds - unit / 2) continue;
    // The remainder is taken with floor so that times before the keying's start wrap properly:
    // -0.5 s in a cycle of 8 s becomes 7.5 s, where fmod would stay negative.
    const double into = at - signal.keyingStartSeconds -
                        std::floor((at - signal.keyingStartSeconds) / cycle) * cycle;
    // The small addition keeps a quotient such as 2.9999999 from falling back into unit 2.
    const auto u = static_cast<std::size_t>(std::floor(into / unit + 1e-6));
    // Past the end of the keying lies the gap before the next repetition, a space like any other
    // silence.
    out[i] = u < positive.size() ? positive[u] : ' ';
  }
  return out;
}

// The two lines the trainer draws of a keying: tone as "_" in each.
std::string positiveShown(std::string line) {
  for (char& c : line) c = c == '_' ? '_' : ' ';
  return line;
}
// Only a real space becomes tone here. kUnheard turns blank in both lines, which is why it must
// differ from a space.
std::string negativeShown(std::string line) {
  for (char& c : line) c = c == ' ' ? '_' : ' ';
  return line;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// Appends four lines, as followingLines does. The two must stay equal to each other and to
// kPanelLines, or the resize in listenScreenLines cuts panels short or leaves gaps.
void panelLines(std::vector<ScreenLine>& lines, const SignalPanel& panel, int number, bool chosen,
                double seconds) {
  const HeardSignal& signal = panel.signal;
  const char colour = chosen ? kBrightWhite : kWhite;
  ScreenLine head = blankLine();
  put(head, 0, chosen ? ">" : " ", kBrightWhite);
  put(head, 1,
      printed("%d %4.0f Hz  %4.1f WPM (tempo %d)  %s  SNR %.1f dB  confidence %.2f", number,
              signal.pitchHz, signal.wpm, signal.tempo,
              signal.polarity == Polarity::kPositive ? "positive" : "negative", signal.snrDb,
              signal.confidence),
      colour);
  lines.push_back(head);
  const std::string keying =
      scrollingKeying(signal, seconds, static_cast<std::size_t>(kColumns - kKeyingColumn));
  ScreenLine positiveLine = blankLine();
  put(positiveLine, kKeyingColumn, positiveShown(keying), kPositiveLine);
  lines.push_back(positiveLine);
  ScreenLine negativeLine = blankLine();
  put(negativeLine, kKeyingColumn, negativeShown(keying), kNegativeLine);
  lines.push_back(negativeLine);
  std::string read = "  heard " + (signal.heard.empty() ? std::string("?") : signal.heard) +
                     "  ident " + (signal.idents.empty() ? std::string("?") : joined(signal.idents));
  if (!panel.listRow.empty()) read += "  list " + panel.listRow;
  lines.push_back(lineOf(read, colour));
}

// The tone the listener follows now, before a repetition of it has been read.
void followingLines(std::vector<ScreenLine>& lines, const listen::LiveStatus& status) {
  lines.push_back(lineOf(printed("  %4.0f Hz  following, level %.0f dB", status.pitchHz,
                                 std::max(status.levelDb, -99.0)),
                         kWhite));
  const std::size_t width = static_cast<std::size_t>(kColumns - kKeyingColumn);
  const std::string& keying = status.recentKeying;
  // Keeps the newest characters. The min stops the unsigned subtraction from wrapping when the
  // keying is shorter than the line.
  std::string shown = keying.substr(keying.size() - std::min(keying.size(), width));
  // Padding on the left holds the newest unit at the right edge: 4 characters in a width of 10 get
  // 6 spaces before them.
  shown.insert(0, width - shown.size(), ' ');
  ScreenLine heard = blankLine();
  put(heard, kKeyingColumn, shown, kWhite);
  lines.push_back(heard);
  // Stands in for the second keying line, since the polarity is not known yet.
  lines.push_back(blankLine());
  lines.push_back(lineOf("  heard (not a whole cycle yet)", kWhite));
}

bool followingNew(const ListenScreenState& state) {
  if (!state.live && state.ended) return false;
  if (state.status.pitchHz <= 0) return false;
  return std::none_of(state.panels.begin(), state.panels.end(), [&](const SignalPanel& panel) {
    // Polarity is not compared, unlike in takeReading: a panel of either polarity at this pitch
    // means the tone is already shown.
    return std::abs(panel.signal.pitchHz - state.status.pitchHz) <= kSameToneHz;
  });
}

ScreenLine statusLine(const ListenScreenState& state) {
  // A recording by its name alone, so the line keeps room for the rest.
  std::string name = state.source;
  // "night/dre.wav" becomes "dre.wav"; a live source's name is kept whole, slashes included.
  if (!state.live && name.find('/') != std::string::npos) name = name.substr(name.rfind('/') + 1);
  std::string text = (state.live ? " live " : " ") + name + "  " + clockTime(state.seconds);
  if (state.fractionRead) text += printed(" (%.0f%%)", *state.fractionRead * 100);
  const std::size_t count = state.panels.size();
  // The floor of -99 keeps a very low or minus infinite level to three characters.
  text += printed("  %zu signal%s  level %.0f dB", count, count == 1 ? "" : "s",
                  std::max(state.status.levelDb, -99.0));
  if (state.ended) text += "  end of the recording";
  if (state.paused) text += "  PAUSED";
  return lineOf(text, kLightCyan);
}

}  // namespace

std::vector<ScreenLine> listenScreenLines(const ListenScreenState& state) {
  std::vector<ScreenLine> lines;
  lines.push_back(scaleLine());
  lines.push_back(markerLine(state));
  // Rows not yet received are drawn blank, so the lines below keep their place while the waterfall
  // fills.
  for (int r = 0; r < kWaterfallRows; ++r)
    lines.push_back(static_cast<std::size_t>(r) < state.waterfall.size()
                        ? waterfallLine(state.waterfall[static_cast<std::size_t>(r)])
                        : blankLine());
  lines.push_back(lineOf(std::string(kColumns, '-'), kWhite));

  // Collected apart from the other lines so that the resize below pads or cuts the panel block
  // alone.
  std::vector<ScreenLine> panels;
  int shown = 0;
  if (followingNew(state)) {
    followingLines(panels, state.status);
    ++shown;
  }
  const int count = static_cast<int>(state.panels.size());
  // The inner max keeps the upper bound at 0 with no panels, since clamp needs its low bound not
  // above its high one.
  const int chosen = std::clamp(state.chosen, 0, std::max(count - 1, 0));
  // The chosen panel always in view.
  const int room = kPanelsShown - shown;
  // With room for 3 of 5 panels and the last one chosen (4), first is 4 - 3 + 1 = 2; with panel 1
  // chosen it is 0. The upper bound avoids empty places at the end.
  const int first = std::clamp(chosen - room + 1, 0, std::max(count - room, 0));
  // The number shown comes from the place in the whole list, so scrolling does not renumber the
  // panels.
  for (int n = first; n < count && shown < kPanelsShown; ++n, ++shown)
    panelLines(panels, state.panels[static_cast<std::size_t>(n)], n + 1, n == chosen,
               state.seconds);
  if (count == 0 && shown == 0) panels.push_back(lineOf("  listening...", kWhite));
  // The block has the same height whatever was heard, which keeps notice, status and keys on fixed
  // rows.
  panels.resize(static_cast<std::size_t>(kPanelsShown * kPanelLines), blankLine());
  lines.insert(lines.end(), panels.begin(), panels.end());

  lines.push_back(lineOf(state.notice, kYellow));
  lines.push_back(statusLine(state));
  lines.push_back(lineOf(" q quit  p pause  Up/Down choose  Enter play its positive  s save picture",
                         kWhite));
  return lines;
}

void paintLines(const std::vector<ScreenLine>& lines, Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      Cell& cell = screen.at(r, c);
      // Resetting before the bounds checks clears what an earlier frame left where this one has no
      // text.
      cell = Cell{};
      if (r > static_cast<int>(lines.size())) continue;
      const ScreenLine& line = lines[static_cast<std::size_t>(r - 1)];
      const auto at = static_cast<std::size_t>(c - 1);
      if (at >= line.text.size()) continue;
      cell.ch = line.text[at];
      const char symbol = line.colours[at];
      // '7' gives 7 and 'e' gives 14; the comparison relies on digits coming before letters in
      // ASCII.
      cell.colour = static_cast<std::uint8_t>(symbol <= '9' ? symbol - '0' : symbol - 'a' + 10);
    }
  }
  screen.cursorVisible = false;
}

// A reading replaces the panel with the same polarity and a pitch within kSameToneHz, in place, so
// order and choice stay. The two polarities of one tone keep separate panels.
void takeReading(std::vector<SignalPanel>& panels, int& chosen, SignalPanel reading) {
  for (std::size_t n = 0; n < panels.size(); ++n) {
    const HeardSignal& old = panels[n].signal;
    if (std::abs(old.pitchHz - reading.signal.pitchHz) <= kSameToneHz &&
        old.polarity == reading.signal.polarity) {
      // The earlier start must be carried over before the old panel is overwritten:
      // scrollingKeying blanks everything before firstSeconds, so a later start would wipe keying
      // already shown.
      reading.signal.firstSeconds = std::min(old.firstSeconds, reading.signal.firstSeconds);
      panels[n] = std::move(reading);
      return;
    }
  }
  panels.insert(panels.begin(), std::move(reading));
  // The insertion at the front moves the others down by one, so a choice of 1 becomes 2. For the
  // very first panel the choice is left as it is.
  if (panels.size() > 1) ++chosen;  // the chosen panel stays chosen
}

}  // namespace varnolt
